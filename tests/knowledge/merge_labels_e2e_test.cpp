// Whole runs with merge actions (-mac, -cnamac, -af) and dynamic labels
// (-kp) on small hand-made problems (tests/fixtures/knowledge), and the stop
// of a merge over an atom copy that the run never made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/pddl_structure.h"
#include "support/run_kovrin.h"

namespace {

KovrinRun run_fixture(const std::string& name, std::vector<std::string> options) {
  options.push_back(fixture("knowledge/" + name + "-d.pddl"));
  options.push_back(fixture("knowledge/" + name + "-p.pddl"));
  return run_kovrin(options);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text of the action `name` in a written domain, up to its closing line.
std::string action_text(const std::string& domain, const std::string& name) {
  const size_t start = domain.find("  (:action " + name + "\n");
  if (start == std::string::npos) return "";
  const size_t end = domain.find("\n  )\n", start);
  return domain.substr(start, end == std::string::npos ? std::string::npos : end + 5 - start);
}

void expect_well_formed(KovrinRun& r) {
  for (const std::string& e : pddl_structure::check_pair(r.files["new-d.pddl"], r.files["new-p.pddl"]))
    ADD_FAILURE() << e;
}

// the static disjunction {a, b} under -mac.
TEST(MergeActionsRun, StaticDisjunction) {
  KovrinRun r = run_fixture("static-disj", {"-sn", "-mac"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(action_text(r.files["new-d.pddl"], "mergep__0_k"),
            "  (:action mergep__0_k\n"
            "    :precondition \n"
            "      (k_ACTIVE)\n"
            "    :effect  (and \n"
            "      ; K-x1 & .. & K-xn -> K xi & -K-xi  (merge static disjunction)\n"
            "      (when (kn_B) \n"
            "        (k_A) )\n"
            "\n"
            "      ; K-x1 & .. & K-xn -> K xi & -K-xi  (merge static disjunction)\n"
            "      (when (kn_A) \n"
            "        (k_B) )\n"
            "\n"
            "    )\n"
            "  )\n");
  EXPECT_FALSE(contains(r.files["new-p.pddl"], ";Flags"));
  EXPECT_TRUE(contains(r.out, "REGISTER (entering): make_merge_act()\n"));
  expect_well_formed(r);
}

TEST(MergeActionsRun, StaticDisjunctionWithoutActivation) {
  KovrinRun r = run_fixture("static-disj", {"-sn", "-mac", "-cnamac"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string merge = action_text(r.files["new-d.pddl"], "mergep__0_k");
  ASSERT_FALSE(merge.empty());
  EXPECT_FALSE(contains(merge, ":precondition"));
  EXPECT_TRUE(contains(merge, "      (when (kn_B) \n        (k_A) )\n"));
  expect_well_formed(r);
}

TEST(MergeActionsRun, WithoutMacNoMergeAction) {
  KovrinRun r = run_fixture("static-disj", {"-sn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "mergep_"));
}

// A disjunction that spoil can break: no rule without -af.
TEST(MergeActionsRun, NonStaticDisjunctionWithoutFlags) {
  KovrinRun r = run_fixture("spoiled-disj", {"-sn", "-mac"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "mergep_"));
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "flagp_"));
  EXPECT_FALSE(contains(r.files["new-p.pddl"], ";Flags"));
}

TEST(MergeActionsRun, NonStaticDisjunctionWithFlags) {
  KovrinRun r = run_fixture("spoiled-disj", {"-sn", "-mac", "-af"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_TRUE(contains(d, "    (flagp_0)\n  )\n"));
  const std::string merge = action_text(d, "mergep__0_k");
  EXPECT_TRUE(contains(merge,
                       "      ; K-x1&K-y1 & .. & K-xn&K-yn & {flagp(x)}? -> K xi & -K-xi  (merge disjunction)\n"
                       "      (when  (and (kn_B) (flagp_0) )\n"
                       "        (k_A) )\n"))
      << merge;
  EXPECT_TRUE(contains(merge, "      (when  (and (kn_A) (flagp_0) )\n        (k_B) )\n")) << merge;
  // The protection rule joins the cancellation rule of spoil (same condition).
  const std::string spoil = action_text(d, "SPOIL");
  EXPECT_TRUE(contains(spoil,
                       "      ; -k-C -> -k-L        (k_0). -K-C -> -Flagp    ( protect flag of merge pure act "
                       "compilation )\n"
                       "      (when (not (kn_H)) \n"
                       "         (and (not (flagp_0)) (not (k_A)) ))\n"))
      << spoil;
  // use-b cannot break {a, b}: no protection there.
  EXPECT_FALSE(contains(action_text(d, "USE-B"), "flagp_0"));
  EXPECT_TRUE(contains(r.files["new-p.pddl"], "    ;Flags X\n    (flagp_0)\n    )\n"));
  expect_well_formed(r);
}

// x -> l over the one-of group {x, y}.
TEST(DynamicLabelsRun, LabelExample) {
  KovrinRun r = run_fixture("label", {"-sn", "-kp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& d = r.files["new-d.pddl"];
  EXPECT_TRUE(contains(d, "    (L___X)\n    (flag_L__0)\n  )\n"));
  // The split rule has an empty condition: folded into the effects of act.
  EXPECT_TRUE(contains(action_text(d, "ACT"), "    :effect  (and \n      (L___X)\n"));
  EXPECT_EQ(action_text(d, "merge_L____0"),
            "  (:action merge_L____0\n"
            "    :effect  (and \n"
            "      ; K-x1&K-y1 & .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)\n"
            "      (when  (and (kn_X) (kn_Y) (flag_L__0) )\n"
            "         (and (not (kn_L)) (k_L) ))\n"
            "\n"
            "      ; K-x1&K-y1 & .. l/xiyj .. & K-xn&K-yn & flag(l,xy) -> K l & -K-l  (K_1 dynamic). "
            "l/x1y1 & .. K-xi K-yj .. & l/xnyn & flag(l,xy) -> K l & -K-l  (K_1 dynamic)\n"
            "      (when  (and (kn_Y) (L___X) (flag_L__0) )\n"
            "         (and (not (kn_L)) (k_L) ))\n"
            "\n"
            "    )\n"
            "  )\n");
  EXPECT_TRUE(contains(r.files["new-p.pddl"], "    ;Flags X,L\n    (flag_L__0)\n    )\n"));
  EXPECT_FALSE(contains(r.files["new-p.pddl"], "(L___X)"));  // labels start false
  EXPECT_TRUE(contains(r.out, "REGISTER (entering): make_k_1_dynamic()\n"));
  EXPECT_TRUE(r.err.empty()) << r.err;
  expect_well_formed(r);
}

TEST(DynamicLabelsRun, TwoLiteralConditionWarns) {
  KovrinRun r = run_fixture("two-options", {"-sn", "-kp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Warning: labeling the following When\nthat have more than one unknown option\n"))
      << r.err;
  EXPECT_FALSE(contains(r.out, "Warning: labeling"));
  EXPECT_TRUE(contains(r.files["new-d.pddl"], "    (L___P_X)\n    (flag_L__0__1)\n"));
  EXPECT_FALSE(action_text(r.files["new-d.pddl"], "merge_L____0_1").empty());
  expect_well_formed(r);
}

// -kp belongs to the default translation: with -t0 it does nothing.
TEST(DynamicLabelsRun, NoEffectUnderTags) {
  KovrinRun r = run_fixture("label", {"-sn", "-kp", "-t0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(contains(r.files["new-d.pddl"], "flag_L"));
  EXPECT_FALSE(contains(r.out, "make_k_1_dynamic()"));
}

TEST(MergeActionsRun, BothTogether) {
  KovrinRun r = run_fixture("label", {"-sn", "-kp", "-mac"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(action_text(r.files["new-d.pddl"], "merge_L____0").empty());
  EXPECT_FALSE(action_text(r.files["new-d.pddl"], "mergep__0_k").empty());
  expect_well_formed(r);
}

// A contingent problem without -t0: the option checks let these through, but
// the K0, M and M0 copies are made only on the -t0 path.
TEST(MergeActionsRun, MissingCopyStops) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-cod", "-cdisjm"}, "-cdisjm"}, {{"-cfm", "-cdisjk0"}, "-cdisjk0"}, {{"-cminl", "-cdisjm0"}, "-cdisjm0"}};
  for (const auto& [options, named] : cases) {
    std::vector<std::string> args = options;
    args.push_back(fixture("driver/observe-d.pddl"));
    args.push_back(fixture("driver/observe-p.pddl"));
    KovrinRun r = run_kovrin(args);
    EXPECT_EQ(r.status, 1) << named;
    EXPECT_TRUE(contains(r.err, "kovrin: " + named + " ")) << r.err;
    EXPECT_TRUE(contains(r.err, "-t0")) << r.err;
    EXPECT_FALSE(contains(r.err, "internal error")) << r.err;
    EXPECT_FALSE(r.files.count("new-d.pddl"));
  }
}

}  // namespace
