// Tokens of the planning language, read from standard input.
#pragma once
#include <string>

enum token_t : int {
  END_OF_INPUT = 0,
  LEFTPAR = 256,
  RIGHTPAR,
  NAME,
  DEF_NAME,
  TWODOTS,
  HYPHEN,
  DEFINE,
  DOMAIN,
  REQUIREMENTS,
  CONSTANTS,
  PREDICATES,
  QUESTION,
  EITHER,
  NOT,
  AND,
  OR,
  FORALL,
  WHEN,
  EQUAL,
  ACTION,
  OBSERVE,
  EQUALITY,
  CONDITIONAL_EFFECTS,
  NEGATIVE_PRECONDITIONS,
  PARAMETERS,
  PRECONDITION,
  EFFECT,
  PROBLEM,
  INIT,
  GOAL,
  STRUCTURAL,
  SITUATION,
  OBJECTS,
  SERIAL,
  PARALLEL,
  INTEGER,
  FLOAT,
  SET,
  TYPING,
  STRIPS,
  TYPES,
  CERTAINTY,
  KNOW,
  UNKNOWN,
  DEFINED,
  FORMULA,
  ONEOF,
  DISJUNCTIVE_PRECONDITIONS,
  EXISTENTIAL_PRECONDITIONS,
  UNIVERSAL_PRECONDITIONS,
  QUANTIFIED_PRECONDITIONS,
};

// A NUL byte in the input; its own code would read as end of input, so it
// gets a code no grammar rule accepts.
constexpr int NUL_CHARACTER = 1;

struct yylval_t {
  float real = 0;
  int integer = 0;
  std::string ident;
};
extern yylval_t yylval;

// Next token of the current input; END_OF_INPUT at the end of the file, after
// which the next call reads on from standard input.
int yylex();

// Consumes the rest of a comment line, including its newline.
void skipComments();

// Drops whatever is left of the current input (after a syntax error), so the
// next call of yylex reads on from standard input.
void scanner_discard();

// Makes `text` the current input instead of standard input, up to its end
// (used by tests and tools).
void scanner_set_input(const std::string& text);
