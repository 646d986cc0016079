// The structural checker used on written output must itself tell good
// output from broken output.
#include "output/pddl_structure.h"

#include <gtest/gtest.h>

namespace {

// Feeds check_pair one well-formed pair and a table of variants, each made by a single text
// replacement in the domain or the problem. The base domain holds traps the parser must skip: a
// comment with an unmatched parenthesis and the undeclared atom k_Q, which occurs only in
// comments. Changing either base text can affect the patterns that the table searches for.
const char* const kDomain =
    "(define (domain D)\n"
    "    (:predicates\n"
    "    (FOO)\n"
    "    (k_P)\n"
    "    (kn_P)\n"
    "  )\n"
    "  (:action A\n"
    "    :precondition \n"
    "      (k_P)\n"
    "    :effect  (and \n"
    "      (not (kn_P))\n"
    "      ; a comment (with an open parenthesis\n"
    "      ;(when (k_Q) \n"
    "        ; (k_Q) )\n"
    "      (when  (and (k_P) (FOO) )\n"
    "         (and (not (kn_P)) (k_P) ))\n"
    "    )\n"
    "  )\n"
    ") ; ==================== END domain PDDL\n";

const char* const kProblem =
    "(define (problem P)\n"
    "  (:domain D)\n"
    "  (:init \n"
    "    (FOO)\n"
    "    (kn_P) \n"
    "    )\n"
    "  (:goal \n"
    "    (and \n"
    "(k_P)\n"
    ")\n"
    "\n"
    "    )\n"
    "  )\n";

// Changes the first occurrence only. A missing pattern fails the test, so a case cannot silently
// run on the unchanged text.
std::string replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(PddlStructure, AcceptsWellFormedPair) {
  EXPECT_TRUE(pddl_structure::check_pair(kDomain, kProblem).empty());
}

TEST(PddlStructure, FindsBrokenOutput) {
  // For "extra close", the added ')' ends :init early, the next one ends the define, and the last
  // ')' of the text finds no open list.
  const struct {
    const char* what;
    std::string domain;
    std::string problem;
    const char* expected;
  } cases[] = {
      {"unclosed", replace(kDomain, "(k_P) ))", "(k_P) )"), kProblem, "unclosed"},
      {"extra close", kDomain, replace(kProblem, "(FOO)", "(FOO))"), "unbalanced"},
      {"undeclared in action", replace(kDomain, "(not (kn_P))", "(not (kn_Q))"), kProblem, "kn_Q is not declared"},
      {"undeclared in init", kDomain, replace(kProblem, "(kn_P) ", "(k_X) "), "k_X is not declared"},
      {"undeclared in goal", kDomain, replace(kProblem, "\n(k_P)\n", "\n(k_G)\n"), "k_G is not declared"},
      {"duplicate action", replace(kDomain, ") ; ====", "  (:action A\n    :effect \n      (k_P)\n  )\n) ; ===="),
       kProblem, "action A defined twice"},
      {"duplicate action up to case",
       replace(kDomain, ") ; ====", "  (:observation a\n    :effect \n      (k_P)\n  )\n) ; ===="), kProblem,
       "action a defined twice"},
      {"duplicate predicate up to case", replace(kDomain, "    (kn_P)\n", "    (kn_P)\n    (K_p)\n"), kProblem,
       "predicate K_p declared twice"},
      {"wrong domain", kDomain, replace(kProblem, "(:domain D)", "(:domain E)"), "names domain E"},
      {"no goal", kDomain, replace(kProblem, "(:goal ", "(:goalx "), "unexpected section"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> errors = pddl_structure::check_pair(c.domain, c.problem);
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    // Looks for the expected text anywhere in the joined messages, since one change may cause
    // several: renaming :goal gives both an unexpected section and a missing goal.
    EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << ":\n" << all;
  }
}

}  // namespace
