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
};

struct yylval_t {
  float real = 0;
  int integer = 0;
  std::string ident;
};
extern yylval_t yylval;

// Next token of the current input; END_OF_INPUT at the end of the file, after
// which the next call reads on from standard input.
int yylex();
