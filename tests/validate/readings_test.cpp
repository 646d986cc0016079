// Domains as PDDL users write them: equalities in conditions, goals and the
// initial situation, the type object, and goal atoms no action reaches.
// kovrin-validate shares kovrin's reading, so the truth of each case is
// worked out by hand: whether a plan exists, the shortest plans, and the
// verdict on each plan listed. kovrin's output is solved breadth-first; a
// plan it has must be one of the hand-derived ones, and the validator must
// agree with the hand verdicts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/classical_search.h"
#include "support/run_kovrin.h"

namespace {

using Plan = std::vector<std::string>;

struct Verdict {
  const char* plan;    // plan file text
  int status;          // of kovrin-validate
  const char* prefix;  // a line of its standard output begins with it
};

struct Reading {
  const char* what;
  std::string domain, problem;
  // Empty: kovrin stops with status 1 and standard error holding `refusal`.
  std::set<Plan> plans;  // every shortest plan, in kovrin's action names
  const char* refusal;
  std::vector<Verdict> verdicts;
  // Option sets kovrin runs with; under those in `incomplete` it may find no
  // plan (the translation is sound, not complete).
  std::vector<std::vector<std::string>> options = {{}, {"-t0"}};
  std::vector<std::vector<std::string>> incomplete = {};
};

std::string mark_domain(const std::string& precondition, const std::string& condition) {
  return "(define (domain mark)\n"
         "  (:requirements :equality :conditional-effects)\n"
         "  (:predicates (p ?x) (q ?x) (done))\n"
         "  (:action mark\n"
         "    :parameters (?x ?y)\n"
         "    :precondition " + precondition + "\n"
         "    :effect (when " + condition + " (done))))\n";
}

std::string problem(const std::string& objects, const std::string& init, const std::string& goal) {
  return "(define (problem pr)\n"
         "  (:objects " + objects + ")\n"
         "  (:init " + init + ")\n"
         "  (:goal " + goal + "))\n";
}

// move x marks every object but x.
const std::string kMarking =
    "(define (domain marking)\n"
    "  (:requirements :equality :conditional-effects)\n"
    "  (:predicates (ready) (marked ?x))\n"
    "  (:action move :parameters (?x)\n"
    "    :effect (forall (?y) (when (not (= ?y ?x)) (marked ?y)))))\n";

// wipe deletes k of every object in range of its quantifier.
std::string wipe_domain(const std::string& quantified) {
  return "(define (domain wipe)\n"
         "  (:requirements :typing :conditional-effects)\n"
         "  (:types t)\n"
         "  (:predicates (k ?x - t) (done))\n"
         "  (:action wipe :effect (and (done) (forall (" + quantified + ") (not (k ?x)))))\n"
         "  (:action fix :parameters (?x - t) :effect (k ?x)))\n";
}

// No action adds q.
const std::string kClear =
    "(define (domain clear)\n"
    "  (:requirements :equality)\n"
    "  (:predicates (p) (q))\n"
    "  (:action clear :effect (not (p))))\n";

const std::string kLever =
    "(define (domain lever)\n"
    "  (:requirements :negative-preconditions)\n"
    "  (:predicates (p) (q) (done))\n"
    "  (:action set :effect (p))\n"
    "  (:action unset :effect (not (p)))\n"
    "  (:action go :precondition (or (not (p)) (q)) :effect (done)))\n";

std::vector<Reading> readings() {
  const std::string eq = mark_domain("(and (p ?x) (q ?y))", "(= ?x ?y)");
  return {
      // Only mark a b applies, and a is not b: (done) stays false.
      {"equality in a condition, no plan", eq, problem("a b", "(p a) (q b)", "(done)"), {},
       "the goal can never hold: (DONE) is false initially and no action makes it true; the problem has no plan",
       {{"(mark a b)\n", 1, "Plan invalid: the goal can never hold: (DONE)"}}},
      {"equality in a condition", eq, problem("a b", "(p a) (p b) (q b)", "(done)"), {{"MARK_B_B"}}, nullptr,
       {{"(mark a b)\n", 1, "Plan invalid: at the end of the plan the goal (done) does not hold"},
        {"(mark b b)\n", 0, "Plan valid: 1 steps"}}},
      {"negated equality in a condition", mark_domain("(and (p ?x) (q ?y))", "(not (= ?x ?y))"),
       problem("a b", "(p a) (q a) (q b)", "(done)"), {{"MARK_A_B"}}, nullptr,
       {{"(mark a a)\n", 1, "Plan invalid: at the end of the plan the goal (done) does not hold"},
        {"(mark a b)\n", 0, "Plan valid"}}},
      // mark x x helps where q x holds; mark a b and mark b a never do.
      {"equality beside an uncertain atom", mark_domain("(p ?x)", "(and (q ?y) (= ?x ?y))"),
       problem("a b", "(p a) (p b) (oneof (q a) (q b))", "(done)"),
       {{"MARK_A_A", "MARK_B_B"}, {"MARK_B_B", "MARK_A_A"}}, nullptr,
       {{"(mark a b)\n(mark b a)\n", 1, "Plan invalid: at the end of the plan the goal (done) does not hold"},
        {"(mark a a)\n(mark b b)\n", 0, "Plan valid: 2 steps"}},
       {{}, {"-t0"}}, {{}}},
      {"equality under forall in an effect", kMarking, problem("a b c", "(ready)", "(and (marked a) (marked b))"),
       {{"MOVE_C"}}, nullptr,
       {{"(move a)\n", 1, "Plan invalid: at the end of the plan the goal (marked a) does not hold"},
        {"0: (move c) [1]\n", 0, "Plan valid: 1 steps"}}},
      {"a quantifier over object", wipe_domain("?x - object"),
       problem("o1 o2 - t", "(k o1) (k o2)", "(and (done) (k o1))"), {{"WIPE", "FIX_O1"}}, nullptr,
       {{"(wipe)\n", 1, "Plan invalid: at the end of the plan the goal (k o1) does not hold"},
        {"(fix o1)\n(wipe)\n", 1, "Plan invalid: at the end of the plan the goal (k o1) does not hold"},
        {"(wipe)\n(fix o1)\n", 0, "Plan valid: 2 steps"}}},
      {"an untyped quantifier over typed objects", wipe_domain("?x"),
       problem("o1 o2 - t", "(k o1) (k o2)", "(and (done) (k o1))"), {{"WIPE", "FIX_O1"}}, nullptr,
       {{"(wipe)\n", 1, "Plan invalid: at the end of the plan the goal (k o1) does not hold"}}},
      {"a goal over object", wipe_domain("?x - t"), problem("o1 o2 - t", "(k o1)", "(forall (?x - object) (k ?x))"),
       {{"FIX_O2"}}, nullptr,
       {{"; nothing\n", 1, "Plan invalid: at the end of the plan the goal (k o2) does not hold"},
        {"(fix o2)\n", 0, "Plan valid: 1 steps"}}},
      // q is false for good: (not (q)) holds, (q) never does.
      {"negative goal literal no action reaches", kClear, problem("a b", "(p)", "(not (or (p) (q)))"), {{"CLEAR"}},
       nullptr,
       {{"(clear)\n", 0, "Plan valid: 1 steps"},
        {"; nothing\n", 1, "Plan invalid: at the end of the plan the goal (not (p)) does not hold"}}},
      {"positive goal literal no action reaches", kClear, problem("a b", "(p)", "(and (q) (not (p)))"), {},
       "the goal can never hold: (Q) is false initially and no action makes it true; the problem has no plan",
       {{"(clear)\n", 1, "Plan invalid: the goal can never hold: (Q)"}}},
      {"goal clause with a literal no action reaches", kClear, problem("a b", "(p)", "(or (q) (not (p)))"), {{"CLEAR"}},
       nullptr, {{"(clear)\n", 0, "Plan valid"}}},
      {"false equality in the goal", kClear, problem("a b", "(p)", "(and (= a b) (not (p)))"), {},
       "the goal can never hold: (= A B) is false; the problem has no plan",
       {{"(clear)\n", 1, "Plan invalid: the goal can never hold: (= A B) is false"}}},
      {"true equality in the goal", kClear, problem("a b", "(p)", "(and (not (= a b)) (not (p)))"), {{"CLEAR"}},
       nullptr, {{"(clear)\n", 0, "Plan valid"}}},
      {"equality clause in the goal", kClear, problem("a b", "(p)", "(or (= a b) (= b a))"), {},
       "the goal can never hold: (or (= A B) (= B A)) cannot hold; the problem has no plan", {}},
      {"negated changing atom in a disjunctive precondition", kLever, problem("a", "(p)", "(done)"),
       {{"UNSET", "GO_DISJ1"}}, nullptr, {}, {{"-npre"}, {"-t0", "-npre"}}},
  };
}

bool translation_step(const std::string& step) {
  return step.rfind("merge_", 0) == 0 || step == "make_end_disj_goal";
}

KovrinRun validate(const std::string& domain, const std::string& problem, const std::string& plan) {
  return run_program(KOVRIN_VALIDATE_BINARY, {domain, problem, temp_file(plan, ".plan")});
}

bool has_prefix_line(const std::string& out, const std::string& prefix) {
  for (const std::string& line : lines_of(out))
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

TEST(Readings, PlansAgreeWithTheHandDerivedTruth) {
  for (const Reading& r : readings()) {
    SCOPED_TRACE(r.what);
    const std::string d = temp_file(r.domain), p = temp_file(r.problem);
    for (const std::vector<std::string>& options : r.options) {
      SCOPED_TRACE(joined(options));
      std::vector<std::string> args = options;
      args.push_back(d);
      args.push_back(p);
      KovrinRun run = run_kovrin(args);
      if (r.refusal) {
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(r.refusal), std::string::npos) << run.err;
        EXPECT_TRUE(run.files.empty());
        continue;
      }
      ASSERT_EQ(run.status, 0) << run.err;
      ClassicalParse c = parse_classical(run.files["new-d.pddl"], run.files["new-p.pddl"]);
      ASSERT_TRUE(c.problem) << c.error;
      SearchResult found = bfs_search(*c.problem, 100000);
      ASSERT_NE(found.status, SearchStatus::LimitHit);
      if (found.status == SearchStatus::NoPlan) {
        EXPECT_NE(std::find(r.incomplete.begin(), r.incomplete.end(), options), r.incomplete.end());
        continue;
      }
      Plan steps;
      for (const std::string& s : found.plan)
        if (!translation_step(s)) steps.push_back(s);
      EXPECT_TRUE(r.plans.count(steps)) << joined(found.plan);
      if (options.empty() || options == std::vector<std::string>{"-t0"}) {
        std::string text;
        for (const std::string& s : found.plan) text += "(" + s + ")\n";
        KovrinRun v = validate(d, p, text);
        EXPECT_EQ(v.status, 0) << v.out << v.err;
      }
    }
    for (const Verdict& v : r.verdicts) {
      SCOPED_TRACE(v.plan);
      KovrinRun run = validate(d, p, v.plan);
      EXPECT_EQ(run.status, v.status) << run.out << run.err;
      EXPECT_TRUE(has_prefix_line(run.out, v.prefix)) << run.out << run.err;
    }
  }
}

// Where an equality cannot be read, or states what cannot hold, the run
// stops with the place of the fault.
TEST(Readings, EqualitiesThatCannotBeRead) {
  struct Bad {
    const char* what;
    std::string domain, problem;
    const char* err;  // standard error after "ERROR: " and the file's path
    bool in_domain;
  } cases[] = {
      {"one side", mark_domain("(and (p ?x) (q ?y))", "(= ?x)"), problem("a b", "(p a) (q b)", "(done)"),
       ":4: (= ?X) in action MARK: an equality needs two sides\n", true},
      {"three sides", mark_domain("(and (p ?x) (= ?x ?y ?x))", "(q ?x)"), problem("a b", "(p a) (q b)", "(done)"),
       ":4: (= ?X ?Y ?X) in action MARK: an equality needs two sides\n", true},
      {"an equality as an effect",
       "(define (domain e) (:requirements :equality) (:predicates (p))\n"
       "  (:action a :parameters (?x ?y) :effect (= ?x ?y)))\n",
       problem("a b", "(p)", "(p)"), ":2: (= ?X ?Y) in action A: an equality cannot be an effect\n", true},
      {"in the goal, one side", kClear, problem("a b", "(p)", "(and (= a) (not (p)))"),
       ":4: (= A) in the goal: an equality needs two sides\n", false},
      {"false in the initial situation", kClear, problem("a b", "(p) (= a b)", "(not (p))"),
       ":3: the initial situation cannot hold: (= A B) is false\n", false},
      {"a one-of of false equalities", kClear, problem("a b", "(p) (oneof (= a b) (= b a))", "(not (p))"),
       ":3: the initial situation cannot hold: (oneof (= A B) (= B A)) has no member that can hold\n", false},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string d = temp_file(c.domain), p = temp_file(c.problem);
    KovrinRun run = run_kovrin({d, p});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.err, "ERROR: " + (c.in_domain ? d : p) + c.err);
    EXPECT_TRUE(run.files.empty());
    KovrinRun v = validate(d, p, "(clear)\n");
    EXPECT_EQ(v.status, 2) << v.out << v.err;
    EXPECT_NE(v.err.find("ERROR: " + (c.in_domain ? d : p) + c.err), std::string::npos) << v.err;
  }
}

// Equalities in the initial situation that hold, or that leave the rest
// of their clause or group to decide.
TEST(Readings, EqualitiesInTheInitialSituation) {
  struct Case {
    const char* init;
    const char* plan;
    int status;
  } cases[] = {
      // (= a a) holds: p holds, and clear makes the goal true.
      {"(p) (= a a)", "(clear)\n", 0},
      // The clause holds by its equality: q need not.
      {"(p) (or (= a a) (q))", "(clear)\n", 0},
      // A false member leaves the clause (p).
      {"(or (= a b) (p))", "; nothing\n", 1},
      // A true member of a one-of leaves the others false: p is false.
      {"(oneof (= b b) (p))", "; nothing\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.init);
    const std::string d = temp_file(kClear), p = temp_file(problem("a b", c.init, "(not (p))"));
    KovrinRun run = run_kovrin({d, p});
    EXPECT_EQ(run.status, 0) << run.err;
    KovrinRun v = validate(d, p, c.plan);
    EXPECT_EQ(v.status, c.status) << v.out << v.err;
  }
}

}  // namespace
