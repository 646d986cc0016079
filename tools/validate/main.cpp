// kovrin-validate: checks a classical plan of kovrin's output, mapped back to
// the ground actions of the original problem, against every initial state
// the original problem allows.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bad_input.h"
#include "ground_model.h"
#include "plan_check.h"
#include "plan_file.h"
#include "policy.h"
#include "policy_check.h"
#ifdef KOVRIN_HAVE_JSON
#include "policy_json.h"
#endif

namespace {

const char* const kUsage =
    "Usage: kovrin-validate [options] DOMAIN PROBLEM PLAN\n"
    "       kovrin-validate [options] DOMAIN PROBLEM POLICY.json\n"
    "Checks that PLAN solves the uncertain problem DOMAIN/PROBLEM in every initial\n"
    "state it allows. PLAN holds one step a line, \"(name)\" with kovrin's names of\n"
    "ground actions or \"(schema arg ...)\", optionally numbered (\"0: (a b)\") and\n"
    "followed by a cost (\"(a b) [1]\"); steps of actions the translation adds\n"
    "(merges, closures, ...) are dropped. A contingent problem (with :observe\n"
    "actions) takes a policy in kovrin-plan's JSON form (--policy-json) instead;\n"
    "every branch is checked in every initial state its observations allow.\n"
    "Options:\n"
    "  --write-plan FILE  write the steps of the original problem to FILE\n"
    "  --max-steps N      refuse a plan of more than N steps of the original problem\n"
    "  --quiet            print nothing; the exit status tells the verdict\n"
    "  -h, --help         this text\n"
    "Exit status: 0 valid, 1 not valid, 2 bad input.\n";

// Exits with 2, the bad input status of the usage text. Being noreturn, it lets parse_options go
// on after a failed test without a return of its own.
[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "kovrin-validate: " << message << "\n" << kUsage;
  std::exit(2);
}

struct Options {
  std::string domain, problem, plan, write_plan;
  // 0 sets no limit, which is why parse_options refuses 0 as a given value.
  size_t max_steps = 0;
  bool quiet = false;
};

// Options and files may be mixed, since only the number of files is checked, after the loop; the
// files themselves go by position. Help exits with 0 as soon as it is met, whatever follows it.
Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--write-plan" || a == "--max-steps") {
      if (i + 1 >= argc) usage_error(a + " needs a value");
      const std::string v = argv[++i];
      if (a == "--write-plan") {
        o.write_plan = v;
      } else {
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
        // strtoull takes a minus sign and wraps the result, so "-1" would come out as a huge limit
        // without the look at the first character. The end pointer turns down "12x", errno a
        // number too large for the type.
        if (v.empty() || v[0] == '-' || *end != '\0' || errno != 0 || n == 0)
          usage_error("--max-steps needs a positive number, not '" + v + "'");
        o.max_steps = static_cast<size_t>(n);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 3) usage_error("expected DOMAIN PROBLEM PLAN");
  o.domain = files[0];
  o.problem = files[1];
  o.plan = files[2];
  return o;
}

// A single literal stands as it is; several form a clause, of which one true literal is enough,
// printed like "(or (a) (not (b)))".
std::string goal_text(const GroundModel& m, const std::vector<int>& lits) {
  if (lits.size() == 1) return literal_text(m, lits[0]);
  std::string s = "(or";
  for (int l : lits) {
    s += ' ';
    s += literal_text(m, l);
  }
  s += ')';
  return s;
}

// "step 3 ((switch-off l1), line 5 of plan.txt)": the number among the steps
// of the original problem.
std::string step_text(const GroundModel& m, const Plan& plan, size_t index, const std::string& path) {
  // The step must have an action, as its position is used unchecked. That holds for the calls in
  // run: check_plan passes over translation steps, and a goal failure, whose step lies past the
  // last one, is not sent here.
  const PlanStep& s = plan.steps[index];
  return "step " + std::to_string(s.number) + " (" + m.actions[static_cast<size_t>(s.action)].pddl + ", line " +
         std::to_string(s.line) + " of " + path + ")";
}

// Translation steps carry action -1 and are left out, so the file holds just the ground actions in
// plan order, one to a line.
void write_plan(const GroundModel& m, const Plan& plan, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const PlanStep& s : plan.steps)
    if (s.action >= 0) out << m.actions[static_cast<size_t>(s.action)].pddl << "\n";
  // Closing first writes out what is still buffered, so that a full disk is seen by the test
  // below; a file that could not be opened fails the same test.
  out.close();
  if (!out) throw BadInput("cannot write " + path + ": " + std::strerror(errno));
}

// Whether the file holds a JSON document rather than a plan.
bool looks_like_json(const std::string& path) {
  // The first character that is not white space decides. An empty or unreadable file gives false
  // and so takes the path to read_plan, which reports a file it cannot open.
  std::ifstream in(path, std::ios::binary);
  for (char c; in.get(c);)
    if (!std::isspace(static_cast<unsigned char>(c))) return c == '{';
  return false;
}

int run_policy(const Options& o, const GroundModel& model) {
#ifdef KOVRIN_HAVE_JSON
  const Policy policy = read_policy_json(model, o.plan);
  if (!model.goal_never_holds.empty()) {
    if (!o.quiet) std::cout << "Policy invalid: the goal can never hold: " << model.goal_never_holds << "\n";
    return 1;
  }
  const PolicyFailure f = check_policy(model, policy);
  // The fault lies with the problem and not with the policy, so this is bad input, status 2, and
  // is told even with --quiet.
  if (f.kind == PolicyFailure::kNoInitialState) {
    std::cerr << "kovrin-validate: " << o.problem << ": the initial situation allows no state" << std::endl;
    return 2;
  }
  if (f.kind != PolicyFailure::kNone) {
    if (!o.quiet) std::cout << policy_failure_text(model, policy, f) << "\n";
    return 1;
  }
  if (!o.quiet) {
    const PolicySummary s = summarize(policy);
    std::cout << "Policy valid: " << s.nodes << " nodes (" << s.steps << " steps, " << s.observations
              << " observations, " << s.leaves << " leaves), depth " << s.depth
              << ", goal reached on every branch in every initial state\n";
  }
  return 0;
#else
  (void)model;
  std::cerr << "kovrin-validate: " << o.plan
            << ": policies are read as JSON, and this build has no JSON library (Debian: nlohmann-json3-dev)\n";
  return 2;
#endif
}

int run(const Options& o) {
  // The form of the file must be known before grounding, because load_ground_model refuses a
  // contingent domain unless told to allow it. A classical plan for such a domain therefore ends
  // as bad input.
  const bool policy = looks_like_json(o.plan);
  const GroundModel model = load_ground_model(o.domain, o.problem, policy);
  if (policy) return run_policy(o, model);
  const Plan plan = read_plan(o.plan, model, o.max_steps);
  // Comes before any verdict, so the mapped steps are written for an invalid plan too.
  if (!o.write_plan.empty()) write_plan(model, plan, o.write_plan);
  if (!model.goal_never_holds.empty()) {
    if (!o.quiet) std::cout << "Plan invalid: the goal can never hold: " << model.goal_never_holds << "\n";
    return 1;
  }

  // check_plan calls this while it runs, so warnings appear ahead of the verdict. They leave the
  // exit status alone.
  auto warn = [&](const AddDeleteWarning& w) {
    if (o.quiet) return;
    std::cout << "Warning: " << step_text(model, plan, w.step, o.plan) << " adds and deletes "
              << model.atom_text[static_cast<size_t>(w.atom)] << " (it ends up true)\n"
              << state_text(model, w.state) << "\n";
  };
  const PlanFailure f = check_plan(model, plan, warn);
  switch (f.kind) {
    case PlanFailure::kNoInitialState:
      std::cerr << "kovrin-validate: " << o.problem << ": the initial situation allows no state" << std::endl;
      return 2;
    case PlanFailure::kPrecondition:
      if (!o.quiet)
        std::cout << "Plan invalid: " << step_text(model, plan, f.step, o.plan) << ": precondition "
                  << literal_text(model, f.literals[0]) << " does not hold\n"
                  << state_text(model, f.state) << "\n";
      return 1;
    case PlanFailure::kGoal:
      if (!o.quiet)
        std::cout << "Plan invalid: at the end of the plan the goal " << goal_text(model, f.literals)
                  << " does not hold\n"
                  << state_text(model, f.state) << "\n";
      return 1;
    case PlanFailure::kNone:
      break;
  }
  if (!o.quiet)
    std::cout << "Plan valid: " << plan.kept << " steps (" << plan.dropped
              << " translation steps dropped), goal reached in every initial state\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const Options options = parse_options(argc, argv);
  const int status = status_or_bad_input("kovrin-validate", [&] { return run(options); });
  // _Exit runs no destructors and need not flush any stream, so without this line a buffered
  // verdict could be lost.
  std::cout.flush();
  // The front end's tables take long to free on large problems.
  std::_Exit(status);
}
