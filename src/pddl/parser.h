// The grammar of domain and problem files.
#pragma once
#include <string>

// Parses one file from the scanner: 0 on success, 1 after a syntax error,
// 2 when the nesting limit is exceeded.
int yyparse();
void yyerror(const std::string& message);
void checkRequirement(int token);

// Empties every table of the front end (parse tree, names, scanner input) so
// that tests and tools can parse another problem in the same process.
void resetFrontEnd();
