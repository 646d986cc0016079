// Checks of the input as a whole, once both files are read: exactly one
// domain and one problem that fit together, a goal, one schema per name,
// atoms with as many arguments as their predicate declares, declared types.
// The parser notes where things were defined; checkInput judges them.
#pragma once
#include <string>

#include "pddl/parse_tree.h"

// At the "(define" of a domain or problem definition.
void noteDefinition(bool is_problem, const std::string& name, int line);
// (:domain name) inside the problem being read.
void noteDomainReference(const std::string& name);
// A :goal section of the problem being read.
void noteGoal(int line);
// An :init section of the problem being read.
void noteInit(int line);
// A schema built from ":action" at `line`.
void noteSchema(const schema_t* s, int line);
// Names from a :types section (either side of "-").
void noteTypeName(const std::string& name);
// A constant or object entry, with the line of its declaration.
void noteObject(const idList_t* entry, int line);
// A predicate declaration, for the types of its parameters.
void notePredicate(const formula_t* declaration, int line);

// Both report to standard error; errors end the run with status 1, warnings
// let it go on. checkDefinitions stops the run unless exactly one domain and
// one problem were read; it runs before deferred names are resolved, since a
// missing definition explains them. checkInput judges the rest afterwards.
void checkDefinitions();
void checkInput();

// Once quantifiers are unfolded: every equality of a schema, the goal and
// the initial situation has two sides, each an object or (in a schema) one
// of its parameters, and none is an effect. Reports on standard error and
// ends the run with status 1 otherwise.
void checkEqualities();

// "file:line" of the problem's :goal and :init sections; empty when unknown.
std::string goalPlace();
std::string initPlace();

// Forgets every note (for tests and tools that parse more than once).
void resetInputChecks();
