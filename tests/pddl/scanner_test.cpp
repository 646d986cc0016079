// The scanner: token table, priorities, names, comments and line counting.
#include <fcntl.h>
#include <unistd.h>

#include <map>

#include "pddl/frontend_support.h"

namespace {

using namespace frontend_test;

// The text of names and numbers comes from yylval, which the next yylex call may overwrite, so
// each token has to be converted before another is read. Token codes without an entry in the table
// print as CHAR with their number, which is how single characters appear in the expected strings.
std::string token_text(int t) {
  static const std::map<int, std::string> names = {
      {LEFTPAR, "("},
      {RIGHTPAR, ")"},
      {TWODOTS, "TWODOTS"},
      {HYPHEN, "HYPHEN"},
      {DEFINE, "DEFINE"},
      {DOMAIN, "DOMAIN"},
      {REQUIREMENTS, "REQUIREMENTS"},
      {CONSTANTS, "CONSTANTS"},
      {PREDICATES, "PREDICATES"},
      {QUESTION, "?"},
      {EITHER, "EITHER"},
      {NOT, "NOT"},
      {AND, "AND"},
      {OR, "OR"},
      {FORALL, "FORALL"},
      {WHEN, "WHEN"},
      {EQUAL, "="},
      {ACTION, "ACTION"},
      {OBSERVE, "OBSERVE"},
      {EQUALITY, "EQUALITY"},
      {CONDITIONAL_EFFECTS, "CONDITIONAL_EFFECTS"},
      {NEGATIVE_PRECONDITIONS, "NEGATIVE_PRECONDITIONS"},
      {PARAMETERS, "PARAMETERS"},
      {PRECONDITION, "PRECONDITION"},
      {EFFECT, "EFFECT"},
      {PROBLEM, "PROBLEM"},
      {INIT, "INIT"},
      {GOAL, "GOAL"},
      {STRUCTURAL, "STRUCTURAL"},
      {SITUATION, "SITUATION"},
      {OBJECTS, "OBJECTS"},
      {SET, "SET"},
      {TYPING, "TYPING"},
      {STRIPS, "STRIPS"},
      {TYPES, "TYPES"},
      {CERTAINTY, "CERTAINTY"},
      {KNOW, "KNOW"},
      {UNKNOWN, "UNKNOWN"},
      {DEFINED, "DEFINED"},
      {FORMULA, "FORMULA"},
      {ONEOF, "ONEOF"},
  };
  if (t == NAME) return "NAME:" + yylval.ident;
  if (t == DEF_NAME) return "DEF_NAME:" + yylval.ident;
  if (t == INTEGER) return "INTEGER:" + std::to_string(yylval.integer);
  // A stream drops trailing zeros, so "1." reads as FLOAT:1 in the table below. std::to_string
  // would give 1.000000.
  if (t == FLOAT) {
    std::ostringstream s;
    s << "FLOAT:" << yylval.real;
    return s.str();
  }
  auto it = names.find(t);
  if (it != names.end()) return it->second;
  return "CHAR:" + std::to_string(t);
}

// The tokens of `text`, blank-separated, up to the end of input.
std::string scan(const std::string& text) {
  // This replaces the scanner's input only. Callers reset the front end themselves, which lets a
  // test define names or set the line number before scanning.
  scanner_set_input(text);
  std::string out;
  for (int t = yylex(); t != END_OF_INPUT; t = yylex()) {
    if (!out.empty()) out += " ";
    out += token_text(t);
  }
  return out;
}

// Both members are C strings, so an input stops at its first NUL byte. That case needs a test of
// its own.
struct ScanCase {
  const char* input;
  const char* tokens;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ScanCase. The conversion to std::string prints the escaped text alone, where a char pointer
// would also print its address, which can differ between runs.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

class ScannerTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTable, Tokens) {
  resetFrontEnd();
  EXPECT_EQ(scan(GetParam().input), GetParam().tokens) << "input: " << GetParam().input;
}

// The longest match wins, and scanning resumes right after it. So "domains" is one name and not
// DOMAIN with a rest, while ":initial" gives INIT and then IAL, because no longer token starts
// with the colon. A fraction needs a digit or a minus sign before its point: "-.5" is one number,
// but ".5" is a character followed by 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerTable,
    testing::Values(
        // Keywords in any case; names upper-cased.
        ScanCase{"(define (domain d)", "( DEFINE ( DOMAIN NAME:D )"},
        ScanCase{"(Define (Domain d)", "( DEFINE ( DOMAIN NAME:D )"},
        ScanCase{"DEFINE dOmAiN", "DEFINE DOMAIN"},
        ScanCase{"either or and forall not when know unknown oneof problem",
                 "EITHER OR AND FORALL NOT WHEN KNOW UNKNOWN ONEOF PROBLEM"},
        ScanCase{":typing :equality :conditional-effects :negative-preconditions :requirements",
                 "TYPING EQUALITY CONDITIONAL_EFFECTS NEGATIVE_PRECONDITIONS REQUIREMENTS"},
        ScanCase{":constants :types :strips :predicates :action :observe :parameters",
                 "CONSTANTS TYPES STRIPS PREDICATES ACTION OBSERVE PARAMETERS"},
        ScanCase{":precondition :effect :certainty :set :formula :defined",
                 "PRECONDITION EFFECT CERTAINTY SET FORMULA DEFINED"},
        ScanCase{":situation :objects :structural :init :goal :INIT :Goal",
                 "SITUATION OBJECTS STRUCTURAL INIT GOAL INIT GOAL"},
        // A keyword is a prefix match after ':'; a lone ':' is TWODOTS.
        ScanCase{":typingx", "TYPING NAME:X"},
        ScanCase{":foo", "TWODOTS NAME:FOO"},
        ScanCase{":domain", "TWODOTS DOMAIN"},
        ScanCase{": init", "TWODOTS NAME:INIT"},
        ScanCase{":initial", "INIT NAME:IAL"},
        // Keywords are not reserved against longer names.
        ScanCase{"domains oneof2 define-x or_ Andy", "NAME:DOMAINS NAME:ONEOF2 NAME:DEFINE-X NAME:OR_ NAME:ANDY"},
        // Names, hyphens and numbers.
        ScanCase{"a-b-c", "NAME:A-B-C"},
        ScanCase{"-a", "HYPHEN NAME:A"},
        ScanCase{"-5", "INTEGER:-5"},
        ScanCase{"--5", "HYPHEN INTEGER:-5"},
        ScanCase{"- 5", "HYPHEN INTEGER:5"},
        ScanCase{"p1-1 x_2", "NAME:P1-1 NAME:X_2"},
        ScanCase{"1. -.5 -1.25 2.5", "FLOAT:1 FLOAT:-0.5 FLOAT:-1.25 FLOAT:2.5"},
        ScanCase{".5", "CHAR:46 INTEGER:5"},
        ScanCase{"1.2.3", "FLOAT:1.2 CHAR:46 INTEGER:3"},
        ScanCase{"-.", "FLOAT:0"},
        ScanCase{"12abc", "INTEGER:12 NAME:ABC"},
        ScanCase{"_x", "CHAR:95 NAME:X"},
        // Punctuation and single other characters.
        ScanCase{"(?x = ?y)", "( ? NAME:X = ? NAME:Y )"},
        ScanCase{"? x", "? NAME:X"},
        ScanCase{"[+]", "CHAR:91 CHAR:43 CHAR:93"},
        ScanCase{"a\fb", "NAME:A CHAR:12 NAME:B"},
        ScanCase{"\xc3\xa9", "CHAR:195 CHAR:169"},
        // White space and comments.
        ScanCase{" \t\r\n a ; comment ( ) \n b", "NAME:A NAME:B"},
        ScanCase{"a;x\n;y", "NAME:A"},
        ScanCase{"", ""}));

// The explicit length of 3 keeps the NUL byte and the b after it. The scanner has to return a code
// other than END_OF_INPUT for that byte, or scan would stop after the first name.
TEST(Scanner, NulByteIsNotEndOfInput) {
  resetFrontEnd();
  EXPECT_EQ(scan(std::string("a\0b", 3)), "NAME:A CHAR:" + std::to_string(NUL_CHARACTER) + " NAME:B");
}

TEST(Scanner, LongNamesHaveNoLengthLimit) {
  resetFrontEnd();
  std::string name(100000, 'q');
  EXPECT_EQ(scan("(" + name + ")"), "( NAME:" + std::string(100000, 'Q') + " )");
}

TEST(Scanner, DefinedNamesInAnyCase) {
  resetFrontEnd();
  // The key is in upper case, as the scanner upper-cases a name before looking it up. The whole
  // name must match, so macro-ab stays an ordinary name.
  defined["MACRO-A"] = new_formula(F_MACRO);
  EXPECT_EQ(scan("macro-a Macro-A MACRO-A macro-ab"),
            "DEF_NAME:MACRO-A DEF_NAME:MACRO-A DEF_NAME:MACRO-A NAME:MACRO-AB");
}

struct LineCase {
  const char* input;
  int lines;  // lineno after the whole input, starting from 1
};

TEST(Scanner, LineCounting) {
  const LineCase cases[] = {
      {"a\nb\n", 3},
      {"a\r\nb\r\n", 3},
      {"a\rb\r", 1},
      {"; only a comment", 2},       // a comment at the end of input counts a line
      {"; comment\n", 2},            // the newline ending a comment is counted once
      {"a ; c1\n; c2\nb", 3},
      {"a ; c1", 2},
  };
  for (const LineCase& c : cases) {
    resetFrontEnd();
    // Set after the reset, so that each case counts from 1 whatever value the reset leaves.
    lineno = 1;
    scan(c.input);
    EXPECT_EQ(lineno, c.lines) << "input: " << c.input;
  }
}

// Reading from standard input: at the end of one file the scanner returns end
// of input, and the next call reads on from whatever standard input is then.
TEST(Scanner, ReadsStandardInputFileAfterFile) {
  resetFrontEnd();
  std::string big(20000, 'x');  // larger than one read
  std::string first = temp_file("(a " + big + ")");
  std::string second = temp_file("b");
  // The original standard input is kept so it can be put back. The test swaps files underneath
  // descriptor 0, because the scanner reads from the descriptor and is not told about the change.
  int saved = dup(0);
  int fd = open(first.c_str(), O_RDONLY);
  dup2(fd, 0);
  close(fd);
  std::vector<std::string> seen;
  for (int t = yylex(); t != END_OF_INPUT; t = yylex()) seen.push_back(token_text(t));
  // The swap comes only after END_OF_INPUT, when the first file has been read completely.
  fd = open(second.c_str(), O_RDONLY);
  dup2(fd, 0);
  close(fd);
  int t = yylex();
  // Converted before the yylex call below, which could overwrite yylval.
  std::string after = token_text(t);
  EXPECT_EQ(yylex(), END_OF_INPUT);
  dup2(saved, 0);
  close(saved);
  // This assertion leaves the test when it fails, so it comes after standard input is restored.
  // The four tokens are the parenthesis, a, the long name and the closing parenthesis.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], "NAME:A");
  // The 5 is the length of the "NAME:" prefix. The full length shows that a name spanning several
  // reads is joined into one token.
  EXPECT_EQ(seen[2].size(), 5u + big.size());
  EXPECT_EQ(after, "NAME:B");
}

TEST(Scanner, UnreadableInputExitsWithStatus2) {
  // The scanner ends the process on a failed read, so this runs in a child, and closing descriptor
  // 0 there leaves the test program's own input open.
  ChildRun run = in_child([] {
    resetFrontEnd();
    close(0);
    yylex();
  });
  EXPECT_EQ(run.status, 2);
}

}  // namespace
