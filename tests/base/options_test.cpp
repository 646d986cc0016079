// Flags set and derived by the option parser. Every parse starts from the
// defaults, so the cases run one after another in this process.
#include "base/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"

namespace {

struct Parsed {
  int status = 0;      // the status of the RunEnd that stopped the parse, else 0
  std::string output;  // what the parser printed
};

// Parses `args` (after the program name) into `options`.
Parsed parse(std::vector<std::string> args) {
  // Owns the characters that argv points to, so it must not change once the pointers are taken.
  // The program name goes first, as in a real command line.
  std::vector<std::string> all{"kovrin"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  // The closing null follows the C convention for argv and is not counted in the size passed to
  // parseArg.
  argv.push_back(nullptr);
  std::ostringstream out;
  // Redirects std::cout into out so that the printed text can be compared. The old buffer is put
  // back after the catch, which covers both a parse that returns and one that stops with RunEnd.
  std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
  Parsed p;
  try {
    parseArg(static_cast<int>(all.size()), argv.data());
  } catch (const RunEnd& end) {
    p.status = end.code();
  }
  std::cout.rdbuf(saved);
  p.output = out.str();
  return p;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += a + " ";
  return s;
}

// The defaults, from README.md's flag table and the help text.
bool at_defaults() {
  // Reads the global that parseArg fills, so the answer describes the latest parse.
  const Options& o = options;
  // A field missing from this list could keep a value from an earlier parse without any test here
  // noticing, so a new option needs its own term.
  return o.trace.verbose == 0 && o.output.prefix == "new" && o.output.short_names && !o.output.short_name_table &&
         !o.output.delete_free && !o.input.oneof_as_or && !o.input.negative_preconditions && !o.knowledge.k1_dynamic &&
         !o.knowledge.free_closures && !o.tags.enabled && o.tags.max_size == INT_MAX &&
         o.tags.initial_disjunctions_only && !o.tags.initial_models && !o.tags.simple_cancellation &&
         o.tags.relevance && o.tags.clause_b && !o.tags.width_only && o.tags.clean_actions &&
         !o.tags.full_propagation && !o.merges.k && !o.merges.allow_flag && o.merges.active_pred &&
         o.merges.only_goals_and_precs && !o.merges.k0 && !o.merges.m && !o.merges.m_old && !o.merges.m0 &&
         !o.merges.full && !o.merges.sl && !o.merges.delete_closure_sl && !o.contingent.enabled &&
         o.contingent.obs_atoms && o.contingent.k_preconds && !o.contingent.fail_check && o.contingent.active_pred &&
         !o.contingent.obs_nondeter && !o.contingent.obs_determ && !o.contingent.knl_imply && !o.contingent.kt_imply &&
         !o.contingent.mnl_imply && !o.contingent.mt_imply && !o.contingent.m_rules && !o.contingent.k0_prop &&
         !o.contingent.assumptions && !o.contingent.k0 && !o.contingent.m0 && !o.contingent.m;
}

// Shared base of the cases: expect_flags parses into the global options and then asks a predicate
// about them, while the teardown keeps one test's flags from reaching the next.
class OptionsTest : public testing::Test {
 protected:
  void TearDown() override { options = Options{}; }

  // Parses `args`, which must be accepted, and expects `check` to hold.
  template <class Check>
  void expect_flags(const std::vector<std::string>& args, Check check) {
    // The predicate only reports true or false, so the trace supplies the argument list that
    // failed.
    SCOPED_TRACE(joined(args));
    const Parsed p = parse(args);
    // A refused parse is recorded without leaving the function, so the flags are still checked
    // afterwards.
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(check());
  }
};

TEST_F(OptionsTest, Defaults) {
  expect_flags({"d", "p"}, at_defaults);
  // -cost is accepted and sets nothing: costs are never written.
  expect_flags({"-cost", "d", "p"}, at_defaults);
}

TEST_F(OptionsTest, EachParseStartsFromTheDefaults) {
  // The rows end in different ways, with and without file arguments and on a usage error, because
  // the reset must not depend on how the previous parse finished.
  const std::vector<std::vector<std::string>> earlier = {
      {"-t0", "-mac"},
      {"-v", "15", "-s", "out", "-maxt", "3", "-nr", "-sn", "-npre", "-kp", "-or", "-ncc", "-df", "d", "p"},
      {"-t0", "-s0", "-mog", "-af", "-cnamac", "-cfm", "-cdisjk0", "-cod", "-cdisjm", "-cnap", "-obs", "d", "p"},
      // A parse that ends on a usage error leaves what it had set so far.
      {"-t0", "-fct", "-cdisjk0", "d", "p"},
      {"-ckinl", "-cminl", "-cmit", "-cmr", "-cpropk0", "-ass", "-tsn", "-nca", "-ncb", "-cw", "-f", "-xyz"},
  };
  for (const auto& args : earlier) {
    SCOPED_TRACE(joined(args));
    parse(args);
    // Guards the test itself: if the earlier parse had changed nothing, finding the defaults
    // afterwards would prove nothing.
    EXPECT_FALSE(at_defaults());
    // The second parse in the process, with no flag at all.
    const Parsed p = parse({});
    // An empty command line must end normally and print nothing, besides restoring the defaults.
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.output, "");
    EXPECT_TRUE(at_defaults());
  }
  parse({"-t0", "-mac"});
  // -mac flips its flag, so a value left over from the parse above would now be turned off.
  // Getting merges.k on with tags off shows that neither flag was carried over.
  expect_flags({"-mac", "d", "p"}, [] { return options.merges.k && !options.tags.enabled; });
}

TEST_F(OptionsTest, AFlagGivenTwice) {
  // The check is a plain function pointer, so the lambdas in the table cannot capture anything;
  // they read the global options.
  struct Case {
    std::vector<std::string> args;
    bool (*check)();
  };
  // An even number of flips restores the default and an odd number inverts it: short_names starts
  // true and three -sn take it to false, true, false. The -cfm and -cod rows also require the
  // dependent flags, k0 and k_preconds, to follow the final state and not the first occurrence.
  const Case cases[] = {
      // Flipping flags turn back.
      {{"-mac", "-mac"}, [] { return !options.merges.k; }},
      {{"-nr", "-nr"}, [] { return options.tags.relevance; }},
      {{"-sn", "-sn", "-sn"}, [] { return !options.output.short_names; }},
      {{"-mog", "-mog"}, [] { return options.merges.only_goals_and_precs; }},
      {{"-cfm", "-cfm"}, [] { return !options.merges.full && !options.contingent.k0; }},
      {{"-cod", "-cod"}, [] { return !options.contingent.obs_determ && options.contingent.k_preconds; }},
      // The others keep what they set.
      {{"-t0", "-t0"}, [] { return options.tags.enabled; }},
      {{"-npc", "-npc"}, [] { return !options.contingent.k_preconds; }},
      {{"-af", "-af"}, [] { return options.merges.allow_flag; }},
      {{"-npre", "-npre"}, [] { return options.input.negative_preconditions; }},
      {{"-s0", "-s0"}, [] { return options.tags.initial_models && !options.tags.initial_disjunctions_only; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"d", "p"});
    expect_flags(args, c.check);
  }
}

TEST_F(OptionsTest, SettersAndToggles) {
  // Puts both kinds side by side: the repeated -t0 stays on while the repeated -mac cancels
  // itself.
  expect_flags({"-t0", "-t0", "-mac", "-mac", "d", "p"}, [] { return options.tags.enabled && !options.merges.k; });
  // Each of these flags turns off something that is on by default, hence the negated checks.
  expect_flags({"-sn", "-obs", "-cnap", "-cnamac", "-nr", "-mog", "d", "p"}, [] {
    return !options.output.short_names && !options.contingent.obs_atoms && !options.contingent.active_pred &&
           !options.merges.active_pred && !options.tags.relevance && !options.merges.only_goals_and_precs;
  });
  // Here -npc, -ncb and -nca clear defaults that are on, while the others switch on what starts
  // off; mixing them shows that they do not disturb each other.
  expect_flags({"-fct", "-npc", "-ncb", "-cw", "-nca", "-or", "-af", "-kp", "-df", "d", "p"}, [] {
    return options.contingent.enabled && !options.contingent.k_preconds && !options.tags.clause_b &&
           options.tags.width_only && !options.tags.clean_actions && options.input.oneof_as_or &&
           options.merges.allow_flag && options.knowledge.k1_dynamic && options.output.delete_free;
  });
  expect_flags({"-npc", "-npc", "-fct", "-fct", "d", "p"},
               [] { return !options.contingent.k_preconds && options.contingent.enabled; });
  expect_flags({"-npre", "-npre", "d", "p"}, [] { return options.input.negative_preconditions; });
  expect_flags({"-tsn", "-ncc", "-ass", "-fp", "-dsl", "-old_cdisjm", "d", "p"}, [] {
    return options.output.short_name_table && options.knowledge.free_closures && options.contingent.assumptions &&
           options.tags.full_propagation && options.merges.delete_closure_sl && options.merges.m_old;
  });
}

TEST_F(OptionsTest, ValueOptions) {
  expect_flags({"-v", "15", "-s", "out", "-maxt", "3", "d", "p"}, [] {
    return options.trace.verbose == 15 && options.output.prefix == "out" && options.tags.max_size == 3;
  });
  // Leading blanks, a plus sign and trailing text are tolerated, so the first value reads as 7.
  // The second does not fit an int and must end at INT_MAX; wrapping to 32 bits would give
  // 1215752191.
  expect_flags({"-v", " +7x", "-maxt", "99999999999", "d", "p"},
               [] { return options.trace.verbose == 7 && options.tags.max_size == INT_MAX; });
  // Neither a negative number nor text without digits may leave verbose at anything but 0, and
  // neither is an error, since expect_flags also demands status 0.
  expect_flags({"-v", "-3", "-v", "junk", "d", "p"}, [] { return options.trace.verbose == 0; });
  // Zero is kept as a real limit and is not taken to mean the unlimited default, INT_MAX.
  expect_flags({"-maxt", "0", "d", "p"}, [] { return options.tags.max_size == 0; });
  // Given twice, the last value holds.
  expect_flags({"-v", "3", "-s", "a", "-maxt", "5", "-v", "7", "-s", "b", "-maxt", "2", "d", "p"},
               [] { return options.trace.verbose == 7 && options.output.prefix == "b" && options.tags.max_size == 2; });
  // The value is never read as a flag.
  expect_flags({"-s", "-t0", "d", "p"}, [] { return options.output.prefix == "-t0" && !options.tags.enabled; });
}

TEST_F(OptionsTest, MultiFlagOptionsApplyInOrder) {
  // -s0 selects initial_models and -d selects initial_disjunctions_only. Each clears the other's
  // choice, so the later one wins; the next case swaps them.
  expect_flags({"-s0", "-d", "d", "p"}, [] {
    return options.tags.initial_disjunctions_only && !options.tags.initial_models && options.tags.simple_cancellation &&
           options.merges.only_goals_and_precs;
  });
  expect_flags({"-d", "-s0", "d", "p"},
               [] { return !options.tags.initial_disjunctions_only && options.tags.initial_models; });
  // -f clears both choices whichever came before it. With both off, make_k_t0c takes its last
  // branch, obtain_prime_implicates.
  expect_flags({"-s0", "-f", "d", "p"}, [] {
    return !options.tags.initial_disjunctions_only && !options.tags.initial_models && !options.tags.simple_cancellation;
  });
  expect_flags({"-d", "-f", "d", "p"},
               [] { return !options.tags.initial_disjunctions_only && !options.tags.initial_models; });
  // -mog alone would leave only_goals_and_precs off; the -s0 after it switches it back on.
  expect_flags({"-mog", "-s0", "d", "p"}, [] { return options.merges.only_goals_and_precs; });
  // The first -sc turns simple cancellation on, -s0 must leave it on, and the second -sc flips it
  // off. Had -s0 cleared it, the last flip would end at true.
  expect_flags({"-sc", "-s0", "-sc", "d", "p"}, [] { return !options.tags.simple_cancellation; });
}

TEST_F(OptionsTest, DerivedFlags) {
  // The flags k0, m0 and m are not named on the command line here; they follow from features that
  // need those atoms. This one needs k0 alone, so the other two must stay off.
  expect_flags({"-cfm", "d", "p"},
               [] { return options.contingent.k0 && !options.contingent.m0 && !options.contingent.m; });
  expect_flags({"-csl", "d", "p"}, [] { return options.contingent.k0; });
  expect_flags({"-ckit", "d", "p"}, [] { return options.contingent.k0; });
  // -cfc is accepted here because -ckinl brings the k0 atoms; on its own it stops the parse, as
  // the failure cases further down show.
  expect_flags({"-ckinl", "-cfc", "d", "p"}, [] { return options.contingent.k0 && options.contingent.fail_check; });
  // -cod has two effects: it brings m and it drops k_preconds. The -cmr case after it brings m too
  // but must keep k_preconds.
  expect_flags({"-cod", "d", "p"}, [] {
    return !options.contingent.k_preconds && options.contingent.m && !options.contingent.m0 && !options.contingent.k0;
  });
  expect_flags({"-cmr", "d", "p"}, [] { return options.contingent.m && options.contingent.k_preconds; });
  // The m0 rules bring m along with m0, but not k0.
  expect_flags({"-cminl", "d", "p"},
               [] { return options.contingent.m0 && options.contingent.m && !options.contingent.k0; });
  expect_flags({"-cmit", "d", "p"}, [] { return options.contingent.m0 && options.contingent.m; });
  // These two set their own flags and bring no copies, which is why -cpropk0 cannot satisfy a
  // merge that needs them.
  expect_flags({"-cpropk0", "-cond", "d", "p"}, [] {
    return options.contingent.k0_prop && options.contingent.obs_nondeter && !options.contingent.k0 &&
           !options.contingent.m;
  });
  // Options after the first file argument are not applied.
  expect_flags({"d", "-cod", "p"}, [] { return options.contingent.k_preconds && !options.contingent.obs_determ; });
}

// A merge over atom copies no flag brings stops the parse: the echo of the
// arguments, then the message, status 1.
TEST_F(OptionsTest, MergesWithoutTheirCopiesFail) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Some rows pair the merge with a flag that looks related but does not help: -cod brings m and
  // not m0, so -cdisjm0 still fails beside it.
  const Case cases[] = {
      {{"-cdisjk0"}, "-cdisjk0 requires that atoms k0 are being used"},
      {{"-cdisjm0", "-cod"}, "-cdisjm0 requires that atoms m0 are being used"},
      {{"-cdisjm", "-cpropk0"}, "-cdisjm requires that atoms M are being used"},
      {{"-cfc"}, "-cfc requires imply rules for k (-ckinl), for concluding k0 atoms"},
      // -cfm brings k0 atoms, but given twice it is off again.
      {{"-cfm", "-cfm", "-cdisjk0"}, "-cdisjk0 requires that atoms k0 are being used"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"d", "p"});
    SCOPED_TRACE(joined(args));
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 1);
    // For {"-cdisjk0", "d", "p"} the output must be those three arguments, one to a line and
    // without the program name, followed by the message line.
    std::string expected;
    for (const std::string& a : args) expected += a + "\n";
    EXPECT_EQ(p.output, expected + c.message + "\n");
  }
  // With the copies the same merges are accepted.
  expect_flags({"-cdisjk0", "-ckinl", "d", "p"}, [] { return options.merges.k0 && options.contingent.k0; });
  // Each merge is paired with a flag that brings just the atoms it lacks: -cminl supplies m0 here,
  // and -cmr supplies m below.
  expect_flags({"-cdisjm0", "-cminl", "d", "p"}, [] { return options.merges.m0 && options.contingent.m0; });
  expect_flags({"-cdisjm", "-cmr", "d", "p"}, [] { return options.merges.m && options.contingent.m; });
}

}  // namespace
