// Whole runs of the contingent translation on two small sensing problems:
// the prepared actions, the observation forms, the phase flags, the imply
// rules, the assumptions and the contingent merges.
//
// probe: atoms FALSE 1, FOO 2, G 3, P 4, Q 5, R 6, S 7, ACTIVE 8, ALL_END 9,
// CONT_DUMMY 10. PREP needs p; LOOK (needs q) senses r; r and s are the
// one-of group, both static, both tags of g under -t0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/kovrin.h"
#include "model/atom_index.h"
#include "model/planner.h"
#include "support/run_kovrin.h"

namespace {

KovrinRun run_fixture(const std::string& name, std::vector<std::string> options) {
  options.push_back(fixture("contingent/" + name + "-domain.pddl"));
  options.push_back(fixture("contingent/" + name + "-problem.pddl"));
  return run_kovrin(options);
}

// The text of the action or observation `name` in the domain file, from its
// header line up to its closing line.
std::string block_of(const std::string& d, const std::string& header) {
  const size_t start = d.find("  " + header + "\n");
  if (start == std::string::npos) return "";
  const size_t end = d.find("\n  )\n", start);
  return d.substr(start, end + 5 - start);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ContingentTranslation, PreparedActionAndPhaseFlagsWithoutTags) {
  KovrinRun r = run_fixture("probe", {"-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  // The precondition p guards both rules of PREP, the unconditional q too;
  // the rule whose condition became {p, -p} is gone. The precondition stays.
  EXPECT_EQ(block_of(d, "(:action PREP"),
            "  (:action PREP\n"
            "    :precondition \n"
            "      (k_P)\n"
            "    :effect  (and \n"
            "      ; kC -> kL & -k-L     (k_0)\n"
            "      (when  (and (k_P) (k_S) )\n"
            "         (and (not (kn_G)) (k_G) ))\n\n"
            "      ; kC -> kL & -k-L     (k_0)\n"
            "      (when (k_P) \n"
            "         (and (not (kn_Q)) (k_Q) ))\n\n"
            "      ; -k-C -> -k-L        (k_0)\n"
            "      (when  (and (not (kn_S)) (not (kn_P)) )\n"
            "        (not (kn_G)) )\n\n"
            "      ; -k-C -> -k-L        (k_0)\n"
            "      (when (not (kn_P)) \n"
            "        (not (kn_Q)) )\n\n"
            "    )\n"
            "  )\n");
  // SPOIL has no precondition: its effect stays unconditional.
  EXPECT_EQ(block_of(d, "(:action SPOIL"),
            "  (:action SPOIL\n    :effect  (and \n      (not (k_P))\n      (kn_P)\n    )\n  )\n");
  // Without -cod or -cond no observation is written.
  EXPECT_FALSE(contains(d, "LOOK"));
  EXPECT_FALSE(contains(r.out, " observations\n"));
  // The phase flags close the action list.
  const size_t habil = d.find("  (:action HABILCL\n");
  ASSERT_NE(habil, std::string::npos);
  EXPECT_EQ(d.substr(habil),
            "  (:action HABILCL\n    :precondition \n      (k_ALL_END)\n"
            "    :effect  (and \n      (not (kn_ACTIVE))\n      (k_ACTIVE)\n    )\n  )\n"
            "  (:action UNHABIL\n    :precondition \n      (k_ACTIVE)\n"
            "    :effect  (and \n      (not (k_ACTIVE))\n      (kn_ACTIVE)\n    )\n  )\n"
            "  (:action COLLECT_GOAL\n    :precondition \n      (k_G)\n"
            "    :effect \n      (k_ALL_END)\n  )\n"
            ") ; ==================== END domain PDDL\n");
  // K ACTIVE holds initially.
  EXPECT_TRUE(contains(r.files["new-p.pddl"], "    (k_ACTIVE) \n"));
}

TEST(ContingentTranslation, NoPhaseFlagsWithCnap) {
  KovrinRun r = run_fixture("probe", {"-cnap", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "HABILCL"));
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "COLLECT_GOAL"));
}

// The deterministic rule of LOOK: r unknown either way -> both values
// possible, and r observed.
const char* const kDeterministicRule =
    "      ; -K x & -K -x =>  Mx & M-x & Ox\n"
    "      (when  (and (not (k_R)) (not (kn_R)) )\n"
    "         (and (mn_R) (m_R) (o_R) ))\n\n";

TEST(ContingentTranslation, ObservationForms) {
  struct Case {
    std::vector<std::string> options;
    std::string expected;  // the block of LOOK
  };
  const Case cases[] = {
      // -cod: an action with M preconditions and the deterministic rule.
      {{"-cod"}, std::string("  (:action LOOK\n    :precondition \n      (m_Q)\n    :effect \n") + kDeterministicRule +
                     "  )\n"},
      // -cond: an observation with K preconditions, no effect of its own and
      // one branch per value: K r with its tagged atoms, or K -r with its.
      // The cleaning drops K -r/s: it only feeds the cancellation of K -g/s
      // in FIN, which no goal or precondition needs.
      {{"-cond"},
       "  (:observation LOOK\n    :precondition \n      (k_Q)\n    :effect     (kn_FALSE)\n"
       "    :branches (or \n"
       "      (and \n        (k_R)\n        (k_R___R)\n        (k_R___S)\n      )\n"
       "      (and \n        (kn_R)\n        (kn_R___R)\n      )\n"
       "    )\n  )\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> options = {"-t0", "-sn"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    KovrinRun r = run_fixture("probe", options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(block_of(r.files["new-d.pddl"], c.expected.substr(2, c.expected.find('\n') - 2)), c.expected);
    EXPECT_TRUE(contains(r.out, "\nGENERAL: number of observations = 1\n"));
    EXPECT_TRUE(contains(r.out, "\nprinting 1 observations\n"));
  }
}

TEST(ContingentTranslation, BothObservationFormsTogether) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn", "-cod", "-cond"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string look = block_of(r.files["new-d.pddl"], "(:observation LOOK");
  // -cod clears the K preconditions; the M copy asserts M r and deletes M -r
  // in the branch of r.
  EXPECT_TRUE(contains(look, "    :precondition \n      (m_Q)\n    :effect \n" + std::string(kDeterministicRule)));
  EXPECT_TRUE(contains(look, "    :branches (or \n      (and \n        (not (mn_R))\n        (m_R)\n        (k_R)\n"))
      << look;
  EXPECT_TRUE(contains(look, "      (and \n        (not (m_R))\n        (mn_R)\n        (kn_R)\n")) << look;
}

TEST(ContingentTranslation, WithoutObservationAtoms) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn", "-cod", "-obs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "o_R"));
  EXPECT_TRUE(contains(r.files["new-d.pddl"], "         (and (mn_R) (m_R) ))\n"));
  EXPECT_FALSE(contains(r.out, "GENERAL: number of observations"));
}

TEST(ContingentTranslation, ImplyRulesShareOneActionPerLiteralAndTag) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn", "-ckit", "-ckinl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  // r is static, so K0 r is K r.
  EXPECT_EQ(block_of(d, "(:action closure_merge_imply_G__R"),
            "  (:action closure_merge_imply_G__R\n    :precondition \n      (k_G___R)\n    :effect  (and \n"
            "      ; merge ktag\n      (when  (and (k_R) (k_ACTIVE) )\n        (k_G) )\n\n"
            "      ; merge k0-l\n      (when  (and (kn_G) (k_ACTIVE) )\n        (kn_R) )\n\n"
            "    )\n  )\n");
  EXPECT_EQ(d.find("(:action closure_merge_imply_G__R\n", d.find("closure_merge_imply_G__R\n") + 1),
            std::string::npos);

  KovrinRun no_flags = run_fixture("probe", {"-t0", "-sn", "-ckit", "-cnap"});
  ASSERT_EQ(no_flags.status, 0) << no_flags.err;
  EXPECT_EQ(block_of(no_flags.files["new-d.pddl"], "(:action closure_merge_imply_G__R"),
            "  (:action closure_merge_imply_G__R\n    :precondition \n      (k_G___R)\n    :effect \n"
            "      ; merge ktag\n      (when (k_R) \n        (k_G) )\n\n  )\n");
}

TEST(ContingentTranslation, MSupportRulesAndMPreconditions) {
  // -cmr: the M copy gets the support rules of the actions, M r -> M g.
  KovrinRun rules = run_fixture("probe", {"-t0", "-sn", "-cmr"});
  ASSERT_EQ(rules.status, 0) << rules.err;
  EXPECT_TRUE(contains(block_of(rules.files["new-d.pddl"], "(:action FIN"),
                       "      ; mC -> mL & -m-L     (m_0)\n      (when (m_R) \n         (and (not (mn_G)) (m_G) ))\n"));
  // The K precondition of PREP, as without -cmr.
  EXPECT_TRUE(contains(block_of(rules.files["new-d.pddl"], "(:action PREP"), "    :precondition \n      (k_P)\n"));

  // -cod: PREP requires M p instead of K p.
  KovrinRun m_prec = run_fixture("probe", {"-t0", "-sn", "-cod"});
  ASSERT_EQ(m_prec.status, 0) << m_prec.err;
  EXPECT_TRUE(contains(block_of(m_prec.files["new-d.pddl"], "(:action PREP"), "    :precondition \n      (m_P)\n"));
  // -npc: no precondition at all.
  KovrinRun none = run_fixture("probe", {"-t0", "-sn", "-npc"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_FALSE(contains(block_of(none.files["new-d.pddl"], "(:action PREP"), ":precondition"));
}

TEST(ContingentTranslation, NoImplyRulesWithoutTheirOptions) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "merge_imply"));
}

TEST(ContingentTranslation, ContradictionCheck) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn", "-ckinl", "-cfc"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_EQ(block_of(d, "(:action HABILCL"),
            "  (:action HABILCL\n    :precondition \n      (k_ALL_END)\n    :effect  (and \n"
            "      (not (T0_FAIL_k0))\n      (not (kn_ACTIVE))\n      (k_ACTIVE)\n    )\n  )\n");
  // One rule per atom, FALSE to CONT_DUMMY.
  const std::string check = block_of(d, "(:action closure_check_contradiction_0_k0");
  size_t rules = 0;
  for (size_t at = check.find("(T0_FAIL_k0) )"); at != std::string::npos; at = check.find("(T0_FAIL_k0) )", at + 1))
    ++rules;
  EXPECT_EQ(rules, 10u) << check;
  // The atom holds initially, readable whatever the name setting.
  EXPECT_TRUE(contains(r.files["new-p.pddl"], "    (T0_FAIL_k0) \n"));
}

TEST(ContingentTranslation, CombinationMerges) {
  KovrinRun r = run_fixture("probe", {"-t0", "-sn", "-cfm"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  // Beside the ordinary merge of g over {r}, {s}: r false at time 0 and g
  // known under s, then g known under r and s false at time 0.
  EXPECT_TRUE(contains(d, "(:action closure_merge_G___1\n"));
  EXPECT_EQ(block_of(d, "(:action closure_merge_G___2"),
            "  (:action closure_merge_G___2\n    :effect \n      ; merge l//xi\n"
            "      (when  (and (kn_R) (k_G___S) )\n        (k_G) )\n\n  )\n");
  EXPECT_EQ(block_of(d, "(:action closure_merge_G___3"),
            "  (:action closure_merge_G___3\n    :effect \n      ; merge l//xi\n"
            "      (when  (and (kn_S) (k_G___R) )\n        (k_G) )\n\n  )\n");
  EXPECT_FALSE(contains(d, "closure_merge_G___4"));
}

TEST(ContingentTranslation, SettledAtomMerges) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "-dsl" : "without -dsl");
    std::vector<std::string> options = {"-t0", "-sn", "-csl"};
    if (reset) options.push_back("-dsl");
    KovrinRun r = run_fixture("probe", options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& d = r.files["new-d.pddl"];
    EXPECT_TRUE(contains(block_of(d, "(:action closure_merge_G___2"),
                         "      (when  (and (S_k_G___R) (S_k_G___S) )\n        (k_G) )\n"));
    const std::string add = block_of(d, "(:action closure_add_sl__G___3");
    for (const char* rule : {"      (when (k_G___R) \n        (S_k_G___R) )\n", "      (when (kn_R) \n        (S_k_G___R) )\n",
                             "      (when (k_G___S) \n        (S_k_G___S) )\n", "      (when (kn_S) \n        (S_k_G___S) )\n"})
      EXPECT_TRUE(contains(add, rule)) << rule << add;
    const std::string del = block_of(d, "(:action delete_closure_sl__G___3");
    EXPECT_EQ(del.empty(), !reset);
    if (reset) {
      EXPECT_TRUE(contains(del, "      (when (S_k_G___R) \n         (and (not (S_k_G___R)) (k_CONT_DUMMY) ))\n")) << del;
    }
  }
}

TEST(ContingentTranslation, AssumptionsMarkTheSignWhenBothValuesAreTags) {
  KovrinRun r = run_fixture("both-signs", {"-t0", "-sn", "-ass"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  const std::string prec = "    :precondition  (and \n      (not (k_R))\n      (not (kn_R))\n    )\n";
  // Assuming -r false makes r known, and the other way round.
  EXPECT_EQ(block_of(d, "(:action ASSUMING_-R"),
            "  (:action ASSUMING_-R\n" + prec + "    :effect  (and \n      (not (kn_R))\n      (k_R)\n    )\n  )\n");
  EXPECT_EQ(block_of(d, "(:action ASSUMING_R"),
            "  (:action ASSUMING_R\n" + prec + "    :effect  (and \n      (not (k_R))\n      (kn_R)\n    )\n  )\n");
  EXPECT_TRUE(contains(r.out, "\nassuming_R(-4) assuming_R(4) \n"));
}

// Costs are not written; read them from the translated actions of a run made
// in a child process.
std::map<std::string, float> costs_in_process(std::vector<std::string> args) {
  std::string dir = (std::filesystem::temp_directory_path() / "kovrin-costs-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  // The child's files go with the folder, whatever becomes of the child.
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_folder{dir};
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(2);
    std::vector<char*> argv = {const_cast<char*>("kovrin")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (kovrin_main(static_cast<int>(argv.size()) - 1, argv.data()) != 0) _exit(3);
    std::string text;
    for (size_t i = 1; i < actions_p.size(); ++i) text += actions_p[i].name + " " + std::to_string(actions_p[i].cost) + "\n";
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, float> costs;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return costs;
  for (const std::string& line : lines_of(text)) {
    const size_t space = line.rfind(' ');
    costs[line.substr(0, space)] = std::stof(line.substr(space + 1));
  }
  return costs;
}

TEST(ContingentTranslation, AssumptionsCostTheNumberOfTagLiteralsEvenWithNcc) {
  const std::string d = fixture("contingent/both-signs-domain.pddl"), p = fixture("contingent/both-signs-problem.pddl");
  std::map<std::string, float> costs = costs_in_process({"-t0", "-ass", "-ncc", d, p});
  ASSERT_FALSE(costs.empty());
  EXPECT_EQ(costs["ASSUMING_-R"], 2.0f);
  EXPECT_EQ(costs["ASSUMING_R"], 2.0f);
  // -ncc makes the closures and flags free.
  EXPECT_EQ(costs["HABILCL"], 0.0f);
  EXPECT_EQ(costs["closure_merge_G___1"], 0.0f);
  EXPECT_EQ(costs["FIN"], 1.0f);
}

}  // namespace
