// The writer on a hand-made translated problem: layout of both files, the
// optional blocks (tag meanings, flags, initial tagged atoms, contradiction
// atom), the short-name table, the STAT lines and the file errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/options.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "knowledge/merge_actions.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "output/pddl_writer.h"
#include "pddl/parse_tree.h"
#include "support/run_end.h"
#include "support/run_kovrin.h"
#include "tags/t0c.h"

namespace fs = std::filesystem;

namespace {

// Literals are signed atom numbers: 6 is the atom, -6 its negation or deletion. Fields not set
// here keep the defaults of When.
When make_when(std::set<int> prec, std::set<int> eff, std::string comment) {
  When w;
  w.prec = std::move(prec);
  w.eff = std::move(eff);
  w.comment = std::move(comment);
  return w;
}

// Instance atoms 1 FALSE, 2 FOO, 3 P, 4 ACTIVE; K block at base 0:
// 1 kn_FALSE 2 k_FALSE 3 kn_FOO 4 k_FOO 5 kn_P 6 k_P 7 kn_ACTIVE 8 k_ACTIVE.
class WriterInProcess : public ::testing::Test {
 protected:
  // The writer takes its input from globals, so the tests would see each other's data unless these
  // are set afresh here. The tests then change only what they are about.
  void SetUp() override {
    old_dir_ = fs::current_path();
    // Process id and test name keep tests that run at the same time in separate directories.
    dir_ = fs::temp_directory_path() / ("kovrin-writer-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The default prefix is relative, so the output files land in the current directory.
    fs::current_path(dir_);

    _low_domainName = "DOM";
    _low_problemName = "PROB";
    initialSituation = nullptr;
    r2a.clear();
    // Index 0 is a placeholder, so atom numbers start at 1 and a literal can carry its sign;
    // natoms is therefore the last index, 4, and not the size.
    atoms = {"ERROR", "FALSE", "FOO", "P", "ACTIVE"};
    natoms = 4;
    dummy_pred_n = 2;
    active_pred_n = 4;
    // P is neither known true nor known false at the start, so neither k_P nor kn_P is expected in
    // the initial state, while the goal still asks for k_P.
    unknown = {3};
    goal_literals = {3};
    actions.assign(1, Act());
    whens.assign(1, WhenRef());
    // An arbitrary number that the test can find again in the line "STAT old-condicionales: 7".
    old_num_lit_eff = 7;
    t0_fail_pred_n = -1;
    atoms_p.clear();
    atoms_p_todel.clear();
    atoms_to_keep_name.clear();
    prefix_to_save.clear();
    k_base = -10000;
    // Fills the emptied atoms_p with two atoms for each instance atom: atom a gets kn_ at 2a-1 and
    // k_ at 2a, so P, number 3, has 5 and 6. The next atom a test appends is number 9.
    create_copy_atoms("k", k_base);

    t0c::tag2val.clear();
    t0c::init_atoms.clear();
    lxi::flags.clear();
    merge_act::flags.clear();
    options.output.prefix = "new";
    options.trace.verbose = 0;
    // The expected texts use readable names; TearDown turns short names on again.
    options.output.short_names = false;
    options.output.short_name_table = false;
    options.tags.enabled = false;
    options.contingent.enabled = false;
    options.contingent.fail_check = false;
    options.contingent.obs_nondeter = false;
    options.contingent.obs_determ = false;
    options.output.delete_free = false;

    // Index 0 is a placeholder here too, so the first action added gets index 1.
    actions_p.assign(1, Act());
    observations_p.clear();
  }
  // The globals outlive the fixture, so what the tests filled is emptied and the listed options
  // are put back for whatever runs next in this process.
  void TearDown() override {
    // Leave the directory before deleting it.
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
    t0c::tag2val.clear();
    t0c::init_atoms.clear();
    lxi::flags.clear();
    merge_act::flags.clear();
    options.output.short_names = true;
    options.output.short_name_table = false;
    options.tags.enabled = false;
    options.contingent.enabled = false;
    options.contingent.fail_check = false;
    options.contingent.obs_nondeter = false;
    options.output.prefix = "new";
    actions_p.clear();
    actions.clear();
    atoms_p.clear();
    k_base = -10000;
  }

  // Keeps index equal to the position in actions_p, without which the writer stops with an
  // internal error. The returned reference holds only until the next add_action, which may move
  // the vector, so finish one action before adding another.
  Act& add_action(const std::string& name) {
    actions_p.emplace_back();
    Act& a = actions_p.back();
    a.index = actions_p.size() - 1;
    a.name = name;
    return a;
  }

  // Runs the writer; returns what it printed.
  std::string write() {
    ::testing::internal::CaptureStdout();
    printNewPDDL();
    return ::testing::internal::GetCapturedStdout();
  }
  // Uses the prefix in force at the time of the call, so change it before write() and not between
  // writing and reading.
  std::string domain() const { return read_file((dir_ / (options.output.prefix + "-d.pddl")).string()); }
  std::string problem() const { return read_file((dir_ / (options.output.prefix + "-p.pddl")).string()); }

  fs::path old_dir_;
  fs::path dir_;
};

// FOO stands first under its plain name, then the K atoms in number order. Tests that delete or
// add atoms spell out their own list.
const char* const kPredicates =
    "    (FOO)\n"
    "    (kn_FALSE)\n"
    "    (k_FALSE)\n"
    "    (kn_FOO)\n"
    "    (k_FOO)\n"
    "    (kn_P)\n"
    "    (k_P)\n"
    "    (kn_ACTIVE)\n"
    "    (k_ACTIVE)\n"
    "  )\n";

TEST_F(WriterInProcess, ActionLayoutAndProblem) {
  // One precondition, one effect: no (and in either part.
  Act& a1 = add_action("A1");
  // By the numbering above the fixture, 6 is k_P and 3 is kn_FOO.
  a1.prec = {6};
  a1.eff = {3};
  // A precondition but nothing to do: not written at all.
  Act& a2 = add_action("IDLE");
  a2.prec = {6, 4};
  When off = make_when({6}, {-5}, "off");
  a2.addWhen(off);
  // An unused conditional effect does not count as something to do, so IDLE is still left out of
  // the domain.
  a2.conds[0].used = false;
  // One effect and one disabled conditional effect: (and is opened and the
  // disabled one is written commented out.
  Act& a3 = add_action("A3");
  a3.prec = {4, 8};
  a3.eff = {-6};
  // The sets are ordered by signed number, so -6 is written before 5: "(not (k_P))" and then
  // "(kn_P)".
  When w = make_when({5, 8}, {-6, 5}, "why");
  a3.addWhen(w);
  a3.conds[0].used = false;

  const std::string out = write();
  EXPECT_EQ(domain(), std::string("(define (domain DOM)\n"
                                  "    (:predicates\n") +
                          kPredicates +
                          "  (:action A1\n"
                          "    :precondition \n"
                          "      (k_P)\n"
                          "    :effect \n"
                          "      (kn_FOO)\n"
                          "  )\n"
                          "  (:action A3\n"
                          "    :precondition  (and \n"
                          "      (k_FOO)\n"
                          "      (k_ACTIVE)\n"
                          "    )\n"
                          "    :effect  (and \n"
                          "      (not (k_P))\n"
                          "      ; why\n"
                          "      ;(when  (and (kn_P) (k_ACTIVE) )\n"
                          "        ; (and (not (k_P)) (kn_P) ))\n"
                          "\n"
                          "    )\n"
                          "  )\n"
                          ") ; ==================== END domain PDDL\n");
  // I = {FOO, ACTIVE}; P is unknown, FALSE is known false.
  EXPECT_EQ(problem(),
            "(define (problem PROB)\n"
            "  (:domain DOM)\n"
            "  (:init \n"
            "    (FOO)\n"
            "    (kn_FALSE) \n"
            "    (k_FOO) \n"
            "    (k_ACTIVE) \n"
            "    )\n"
            "  (:goal \n"
            "    (and \n"
            "(k_P)\n"
            ")\n"
            "\n"
            "    )\n"
            "  )\n");
  // IDLE is among the 3 actions even though it is not written. Both disabled effects count in the
  // line that includes unused ones, 2, and neither in KP-Ncond-effects, 0.
  EXPECT_NE(out.find("REGISTER (entering): printNewPDDL()\nGenerating PDDL\nprinting 3 actions\n"
                     "STAT old-Actions: 0\n"
                     "STAT old-Atoms: 4\n"
                     "STAT old-cond-effects: 1\n"
                     "STAT old-condicionales: 7\n"
                     "STAT KP-NActions: 3\n"
                     "STAT KP-NAtoms: 8\n"
                     "STAT KP-deleted-NAtoms: 0\n"
                     "STAT KP-Nconds-effects-and-notused: 2\n"
                     "STAT KP-Ncond-effects: 0\n"
                     "STAT KP-Numero_lit_en_efectos_condicionales: 2\n"
                     "REGISTER: printNewPDDL() took "),
            std::string::npos)
      << out;
}

TEST_F(WriterInProcess, OptionalBlocks) {
  // Tag meanings in map order: {-3, 4} sorts before {3}.
  t0c::tag2val[{3}] = 0;
  t0c::tag2val[{-3, 4}] = 1;
  // kn_FALSE and kn_ACTIVE disappear from the predicates. With the four atoms appended below there
  // are 12 atoms, so the STAT lines give 10 kept and 2 deleted.
  atoms_p_todel = {1, 7};
  // The flags, initial atoms and contradiction atom below refer to these entries by index, so
  // their order matters.
  atoms_p.push_back("lab");        // 9
  atoms_p.push_back("flagp_0");    // 10
  atoms_p.push_back("P__t1");      // 11
  atoms_p.push_back("T0_FAIL_k0");  // 12
  lxi::flags[{3, {1}}] = 9;
  merge_act::flags = {10};
  options.tags.enabled = true;
  t0c::init_atoms = {11};
  options.contingent.enabled = true;
  options.contingent.fail_check = true;
  t0_fail_pred_n = 12;
  options.contingent.obs_nondeter = true;

  const std::string out = write();
  EXPECT_EQ(domain(),
            "(define (domain DOM)\n"
            "  ;;;; Meaning of tag_*\n"
            "  ; tag_1 =   -P  ACTIVE\n"
            "  ; tag_0 =   P\n"
            "\n"
            "  (:predicates\n"
            "    (FOO)\n"
            "    (k_FALSE)\n"
            "    (kn_FOO)\n"
            "    (k_FOO)\n"
            "    (kn_P)\n"
            "    (k_P)\n"
            "    (k_ACTIVE)\n"
            "    (lab)\n"
            "    (flagp_0)\n"
            "    (P__t1)\n"
            "    (T0_FAIL_k0)\n"
            "  )\n"
            ") ; ==================== END domain PDDL\n");
  // The contradiction atom comes before the K atoms; the two kinds of flags and the tagged atoms
  // follow them, each under its own comment line.
  EXPECT_EQ(problem(),
            "(define (problem PROB)\n"
            "  (:domain DOM)\n"
            "  (:init \n"
            "    (FOO)\n"
            "    (T0_FAIL_k0) \n"
            "    (kn_FALSE) \n"
            "    (k_FOO) \n"
            "    (k_ACTIVE) \n"
            "    ;Flags X,L\n"
            "    (lab)\n"
            "    ;Flags X\n"
            "    (flagp_0)\n"
            "    ;Init Xi//Xi for t0c\n"
            "    (P__t1)\n"
            "    )\n"
            "  (:goal \n"
            "    (and \n"
            "(k_P)\n"
            ")\n"
            "\n"
            "    )\n"
            "  )\n");
  // The line about observations is printed even when there are none.
  EXPECT_NE(out.find("printing 0 actions\nprinting 0 observations\n"), std::string::npos) << out;
  EXPECT_NE(out.find("STAT KP-NAtoms: 10\nSTAT KP-deleted-NAtoms: 2\n"), std::string::npos) << out;
}

TEST_F(WriterInProcess, FailCheckWithoutContradictionAtomWritesNothingForIt) {
  options.contingent.enabled = true;
  options.contingent.fail_check = true;
  // With -1 for the atom's number the check is on but has nothing to write: (kn_FALSE) must follow
  // (FOO) directly.
  t0_fail_pred_n = -1;
  write();
  EXPECT_EQ(problem().find("T0_FAIL"), std::string::npos);
  EXPECT_NE(problem().find("  (:init \n    (FOO)\n    (kn_FALSE) \n"), std::string::npos) << problem();
}

TEST_F(WriterInProcess, ObservationsWrittenWithTheirFlags) {
  options.contingent.enabled = true;
  options.contingent.obs_determ = true;
  // Two entries make one observation, since index 0 is again a placeholder; the entry's index must
  // match its position.
  observations_p.assign(2, Act());
  observations_p[1].index = 1;
  observations_p[1].name = "OBS";
  observations_p[1].is_observation = true;
  observations_p[1].eff = {6};
  const std::string out = write();
  EXPECT_NE(out.find("printing 0 actions\nprinting 1 observations\n"), std::string::npos) << out;
  // The observation is laid out like an action and, with no actions here, comes right after the
  // predicates. Its empty precondition leaves out the :precondition part.
  EXPECT_NE(domain().find("  )\n  (:action OBS\n    :effect \n      (k_P)\n  )\n) ; ===="), std::string::npos)
      << domain();
}

TEST_F(WriterInProcess, ShortNamesAndTheirTable) {
  options.output.short_names = true;
  options.output.short_name_table = true;
  // k_FALSE keeps its name but still uses up its turn: the next atom gets h, and the g it would
  // have had is not given to another.
  atoms_to_keep_name = {2};
  // kn_P is deleted from the predicates, yet it stays in the table and keeps its short name k, so
  // the names after it do not shift.
  atoms_p_todel = {5};
  Act& a = add_action("A");
  a.eff = {-6};
  const std::string out = write();
  EXPECT_NE(out.find("REGISTER (entering): printNewPDDL()\n"
                     "Table of short names\n"
                     "(kn_FALSE)=(c)\n"
                     "(k_FALSE)=(k_FALSE)\n"
                     "(kn_FOO)=(h)\n"
                     "(k_FOO)=(j)\n"
                     "(kn_P)=(k)\n"
                     "(k_P)=(l)\n"
                     "(kn_ACTIVE)=(m)\n"
                     "(k_ACTIVE)=(q)\n"
                     "End of table of short names\n"
                     "Generating PDDL\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(options.output.short_names);
  EXPECT_EQ(domain(),
            "(define (domain DOM)\n"
            "    (:predicates\n"
            "    (FOO)\n"
            "    (c)\n"
            "    (k_FALSE)\n"
            "    (h)\n"
            "    (j)\n"
            "    (l)\n"
            "    (m)\n"
            "    (q)\n"
            "  )\n"
            "  (:action A\n"
            "    :effect \n"
            "      (not (l))\n"
            "  )\n"
            ") ; ==================== END domain PDDL\n");
  EXPECT_NE(problem().find("    (FOO)\n    (c) \n    (j) \n    (q) \n    )\n  (:goal \n    (and \n(l)\n)\n"),
            std::string::npos)
      << problem();
}

TEST_F(WriterInProcess, AtomWithoutNameWritesNothingInEitherSign) {
  atoms_p.push_back("");  // 9
  Act& a = add_action("A");
  // A negated atom without a name must give an empty line and not "(not ())".
  a.prec = {-9};
  // Both literals still count as effects, so "(and" is opened although the two lines inside are
  // blank.
  a.eff = {-9, 9};
  write();
  EXPECT_EQ(domain(),
            "(define (domain DOM)\n"
            "    (:predicates\n"
            "    (FOO)\n"
            "    (kn_FALSE)\n"
            "    (k_FALSE)\n"
            "    (kn_FOO)\n"
            "    (k_FOO)\n"
            "    (kn_P)\n"
            "    (k_P)\n"
            "    (kn_ACTIVE)\n"
            "    (k_ACTIVE)\n"
            "    \n"
            "  )\n"
            "  (:action A\n"
            "    :precondition \n"
            "      \n"
            "    :effect  (and \n"
            "      \n"
            "      \n"
            "    )\n"
            "  )\n"
            ") ; ==================== END domain PDDL\n");
}

TEST_F(WriterInProcess, LiteralOfNoAtomStops) {
  Act& a = add_action("A");
  // There are only 8 atoms, so 40 is out of range. Status 3 marks an internal error, unlike the 1
  // used for files that cannot be written.
  a.eff = {-40};
  EXPECT_EXIT(write(), ::testing::ExitedWithCode(3), "internal error");
}

TEST_F(WriterInProcess, LongDomainIsWholeAndInOrder) {
  // Some megabytes: the file is written in several pieces.
  constexpr int kActions = 40000;
  std::string expected = std::string("(define (domain DOM)\n    (:predicates\n") + kPredicates;
  for (int i = 1; i <= kActions; ++i) {
    const std::string name = std::string(1, 'A').append(std::to_string(i));
    Act& a = add_action(name);
    a.prec = {6};
    // Odd actions add kn_FOO and even ones delete it. With the running number in the name, a piece
    // that is lost, repeated or out of order changes the text.
    a.eff = {i % 2 ? 3 : -3};
    expected += "  (:action " + name + "\n    :precondition \n      (k_P)\n    :effect \n      " +
                (i % 2 ? "(kn_FOO)" : "(not (kn_FOO))") + "\n  )\n";
  }
  expected += ") ; ==================== END domain PDDL\n";
  // Makes sure the text really exceeds 3 MiB (3,145,728 bytes); a shorter one might not be split
  // at all.
  ASSERT_GT(expected.size(), 3u << 20);
  write();
  // Compared as a bool so that a failure prints two sizes and not megabytes of text.
  EXPECT_TRUE(domain() == expected) << "domain of " << domain().size() << " bytes, expected " << expected.size();
}

TEST_F(WriterInProcess, TableNeedsShortNames) {
  options.output.short_names = false;
  // The table option alone does nothing while names are readable.
  options.output.short_name_table = true;
  EXPECT_EQ(write().find("Table of short names"), std::string::npos);
}

TEST_F(WriterInProcess, OutputPrefix) {
  options.output.prefix = "my-out";
  write();
  EXPECT_TRUE(fs::exists(dir_ / "my-out-d.pddl"));
  EXPECT_TRUE(fs::exists(dir_ / "my-out-p.pddl"));
  EXPECT_FALSE(fs::exists(dir_ / "new-d.pddl"));
}

TEST_F(WriterInProcess, ActionOutOfPlaceStops) {
  Act& a = add_action("A");
  a.eff = {3};
  // The action sits at position 1, so an index of 5 breaks the rule that add_action keeps.
  a.index = 5;
  EXPECT_EXIT(write(), ::testing::ExitedWithCode(3), "internal error");
}

TEST_F(WriterInProcess, FileThatCannotBeCreatedIsReported) {
  // dir_ exists but missing-dir does not, so opening the domain file, the first of the two,
  // already fails.
  options.output.prefix = (dir_ / "missing-dir" / "out").string();
  EXPECT_EXIT(as_process([&] { write(); }), ::testing::ExitedWithCode(1), "missing-dir/out-d.pddl.*No such file or directory");
}

TEST_F(WriterInProcess, WriteErrorIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // On Linux /dev/full can be opened, but writes to it fail for lack of space. Through the link
  // only the problem file is affected; the domain goes to an ordinary file, so the error must come
  // from writing and not from opening.
  fs::create_symlink("/dev/full", dir_ / "full-p.pddl");
  options.output.prefix = (dir_ / "full").string();
  EXPECT_EXIT(as_process([&] { write(); }), ::testing::ExitedWithCode(1), "full-p.pddl.*No space left on device");
}

TEST_F(WriterInProcess, WriteErrorInALongFileIsReportedAtTheEnd) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Enough actions for the domain to be written in several pieces, as in
  // LongDomainIsWholeAndInOrder.
  for (int i = 1; i <= 40000; ++i) add_action(std::string(1, 'A').append(std::to_string(i))).eff = {3};
  fs::create_symlink("/dev/full", dir_ / "full-d.pddl");
  options.output.prefix = (dir_ / "full").string();
  // The first pieces already fail; the error comes once the domain is closed.
  EXPECT_EXIT(as_process([&] { write(); }), ::testing::ExitedWithCode(1), "full-d.pddl.*No space left on device");
}

}  // namespace
