/*
 * Remembers where the parser met definitions, schemas, objects and predicate declarations, then
 * judges the input as a whole and prints problems with their places. The note functions fill one
 * file-local state, which the check functions read together with the global parse tree. Goal, init
 * and domain-reference notes attach to the latest definition, so noteDefinition has to come before
 * them. Each check gathers its errors first and ends the run after the last one, so that one run
 * shows them together. checkEqualities comes later than the others, from expandSchemaEffects,
 * because it judges unfolded formulas.
 */
#include "pddl/input_checks.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "pddl/names.h"
#include "pddl/queries.h"
#include "pddl/run_state.h"

namespace {

// A default Place, with an empty file, means that nothing was noted; initPlace and the equality
// messages test for that.
struct Place {
  std::string file;
  int line = 0;
};

std::string where(const Place& p) { return p.file + ":" + std::to_string(p.line); }

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Takes the file name from the global at the moment of the call, so a note has to be made while
// its file is still the one being read.
Place here(int line) { return Place{_low_yyfile, line}; }

struct Definition {
  bool is_problem = false;
  std::string name;
  Place place;
  std::string domain_reference;  // problems only; empty when not given
  bool has_goal = false;
  Place goal;
  Place init;
};

// What the checks noted while reading, for one run.
struct InputChecksState {
  std::vector<Definition> definitions;
  // Keyed by the node's address, so a schema must stay where it is from its note until the last
  // check.
  std::unordered_map<const schema_t*, Place> schema_places;
  std::set<std::string, ci_less> type_names;
  // These pointers lead into the parse tree. The types behind them are read in checkTypes, not
  // when the note is made, so the nodes must live until then.
  std::vector<std::pair<const idList_t*, Place>> object_notes;
  std::vector<std::pair<const formula_t*, Place>> predicate_notes;
};
InputChecksState state;
// The references name members of the one state object. Assigning a fresh InputChecksState to it
// therefore leaves them valid.
auto& definitions = state.definitions;
auto& schema_places = state.schema_places;
auto& type_names = state.type_names;
auto& object_notes = state.object_notes;
auto& predicate_notes = state.predicate_notes;

// Null when the latest definition is a domain or there is none, which makes the problem notes do
// nothing. The pointer lasts only until the next definition is appended, as the vector may move.
Definition* currentProblem() {
  if (definitions.empty() || !definitions.back().is_problem) return nullptr;
  return &definitions.back();
}

const char* schemaKind(const schema_t* s) { return s->is_observation ? "observation" : "action"; }

}  // namespace

void checkDefinitions() {
  const Definition* domain = nullptr;
  const Definition* problem = nullptr;
  bool failed = false;
  for (const Definition& d : definitions) {
    // A reference to the pointer for this kind, so one loop serves both. With domain A, problem P
    // and domain B, B finds A already in place and is reported against it, while P is accepted.
    const Definition*& first = d.is_problem ? problem : domain;
    if (!first) {
      first = &d;
      continue;
    }
    std::cerr << "ERROR: " << where(d.place) << ": a second " << (d.is_problem ? "problem" : "domain")
              << " definition (" << d.name << "); the first (" << first->name << ") is at " << where(first->place)
              << "\n";
    failed = true;
  }
  if (!problem) {
    std::cerr << "ERROR: no problem definition was read\n";
    failed = true;
  }
  if (!domain) {
    std::cerr << "ERROR: no domain definition was read\n";
    failed = true;
  }
  // Both pointers are read below without a test, so this must end the run when either one is null.
  if (failed) end_run(ExitStatus::usage);
  if (!problem->domain_reference.empty() && !sameName(problem->domain_reference, domain->name))
    std::cerr << "WARNING: " << where(problem->place) << ": problem " << problem->name << " is for domain "
              << problem->domain_reference << ", but the domain read is " << domain->name << "\n";
  if (!problem->has_goal)
    std::cerr << "WARNING: " << where(problem->place) << ": problem " << problem->name
              << " has no :goal; every plan reaches the empty goal\n";
}

namespace {

// The root type "object" counts as declared without a note. Both comparisons ignore case.
bool typeDeclared(const std::string& name) { return sameName(name, "object") || type_names.count(name); }

void warnTypes(const idList_t* type, const Place& place, const std::string& what) {
  for (const idList_t* t = type; t; t = t->next)
    if (!typeDeclared(t->name))
      std::cerr << "WARNING: " << where(place) << ": type " << t->name << " of " << what << " is not declared\n";
}

// Gives warnings only, so an undeclared type does not stop the run. A null type list, as an
// untyped entry has, produces no message.
void checkTypes(const std::vector<const schema_t*>& order) {
  for (const auto& [entry, place] : object_notes) warnTypes(entry->type, place, "object " + entry->name);
  for (const auto& [decl, place] : predicate_notes)
    for (const idList_t* v = decl->atomic.args; v; v = v->next)
      warnTypes(v->type, place, "parameter " + v->name + " of predicate " + decl->atomic.name);
  for (const schema_t* s : order) {
    const Place& place = schema_places[s];
    for (const idList_t* v = s->vars; v; v = v->next)
      warnTypes(v->type, place, "parameter " + v->name + " of " + schemaKind(s) + " " + s->name);
  }
}

// Atoms whose argument count differs from their predicate's declaration,
// reported once per predicate and place.
class ArityCheck {
 public:
  bool failed = false;

  // Only list cells are followed along `next`; the other kinds return after their children.
  // Recursion thus grows with the nesting of a formula, not with the length of its lists. The
  // context and place are those of the whole schema or section, since atoms carry no line of their
  // own here.
  void walk(const formula_t* f, const std::string& context, const Place& place) {
    for (; f; f = f->next) {
      switch (f->type) {
        case F_ATOMIC:
          atom(f->atomic, context, place);
          return;
        case F_LIST:
          walk(f->formula, context, place);
          continue;  // along the list without recursion
        case F_SET:
          walk(f->literal, context, place);
          walk(f->formula, context, place);
          return;
        case F_WHEN:
          walk(f->formula, context, place);
          walk(f->effect, context, place);
          return;
        default:
          walk(f->formula, context, place);
          return;
      }
    }
  }

 private:
  std::set<std::pair<std::string, std::string>> reported_;

  void atom(const atomic_t& a, const std::string& context, const Place& place) {
    auto decl = predicates.find(a.name);
    // An undeclared predicate has no count to compare with, and equalities are left to
    // EqualityCheck.
    if (decl == predicates.end() || decl->second->atomic.equal) return;
    int declared = 0;
    for (const idList_t* v = decl->second->atomic.args; v; v = v->next) ++declared;
    int used = 0;
    for (const idList_t* v = a.args; v; v = v->next) ++used;
    // The pair is inserted only when the counts differ, so a correct use does not hide a later
    // wrong one. If a predicate declared with 2 arguments is used twice with 3 in one action, the
    // second insert fails and one message appears.
    if (used == declared || !reported_.insert({context, decl->second->atomic.name}).second) return;
    std::cerr << "ERROR: " << where(place) << ": predicate " << decl->second->atomic.name << " takes " << declared
              << (declared == 1 ? " argument" : " arguments") << ", but is used with " << used << " in " << context
              << "\n";
    failed = true;
  }
};

}  // namespace

void noteDefinition(bool is_problem, const std::string& name, int line) {
  Definition d;
  d.is_problem = is_problem;
  d.name = name;
  d.place = here(line);
  definitions.push_back(std::move(d));
}

void noteDomainReference(const std::string& name) {
  if (Definition* p = currentProblem()) p->domain_reference = name;
}

void noteGoal(int line) {
  if (Definition* p = currentProblem()) {
    p->has_goal = true;
    p->goal = here(line);
  }
}

void noteInit(int line) {
  if (Definition* p = currentProblem()) p->init = here(line);
}

void noteSchema(const schema_t* s, int line) { schema_places[s] = here(line); }

void noteTypeName(const std::string& name) { type_names.insert(name); }

void noteObject(const idList_t* entry, int line) { object_notes.emplace_back(entry, here(line)); }

void notePredicate(const formula_t* declaration, int line) { predicate_notes.emplace_back(declaration, here(line)); }

// Type warnings come first, then repeated schema names, then argument counts. The run ends only
// after all three, so an early error does not hide later ones.
void checkInput() {
  std::vector<const schema_t*> order;
  for (const schema_t* s = schemas; s; s = s->next) order.push_back(s);
  std::reverse(order.begin(), order.end());  // source order
  checkTypes(order);

  bool failed = false;
  // Actions and observations share this map, so one of each with the same name also clash. A
  // failed emplace keeps the older entry, and a third definition is therefore reported against the
  // first as well.
  std::map<std::string, const schema_t*, ci_less> first;
  for (const schema_t* s : order) {
    auto [it, fresh] = first.emplace(s->name, s);
    if (fresh) continue;
    std::cerr << "ERROR: " << where(schema_places[s]) << ": " << schemaKind(s) << " " << s->name
              << " is defined again; the first " << schemaKind(it->second) << " of this name is at "
              << where(schema_places[it->second]) << "\n";
    failed = true;
  }
  ArityCheck arity;
  // Name resolution compared every atom with its declaration already; the
  // walk is needed to report a disagreement.
  if (arityMayDisagree()) {
    for (const schema_t* s : order) {
      const std::string context = std::string(schemaKind(s)) + " " + s->name;
      arity.walk(s->prec, context, schema_places[s]);
      arity.walk(s->effect, context, schema_places[s]);
    }
    // The two situations are globals; the definition supplies only the places. After
    // checkDefinitions there is one problem, so each is walked once.
    for (const Definition& d : definitions) {
      if (!d.is_problem) continue;
      arity.walk(initialSituation, "the initial situation", d.init);
      arity.walk(goalSituation, "the goal", d.goal);
    }
  }
  if (failed || arity.failed) end_run(ExitStatus::usage);
}

namespace {

// Equalities read on bindings must have two sides, each an object or a
// parameter of the schema, once quantifiers are unfolded.
class EqualityCheck {
 public:
  bool failed = false;

  void schema(const schema_t* s) {
    // Parameter ids are taken to run from 1 to this count: with two parameters, ids 1 and 2 pass,
    // while 0 and 3 do not.
    int params = 0;
    for (const idList_t* v = s->vars; v; v = v->next) ++params;
    const std::string context = std::string(schemaKind(s)) + " " + s->name;
    const Place& place = schema_places[s];
    if (s->prec_dnf)
      for (const formula_t* d : s->prec_disjuncts) walk(d, params, context, place, false);
    else
      walk(s->prec, params, context, place, false);
    // Each list cell holds one alternative of the effect. The condition of a conditional effect
    // may contain equalities, so it is walked with the effect flag off.
    for (const formula_t* alt = s->effect; alt && alt->type == F_LIST; alt = alt->next)
      forEachMember(alt->formula, [&](const formula_t* m) {
        if (!m) return;
        if (m->type == F_WHEN) {
          walk(m->formula, params, context, place, false);
          walk(m->effect, params, context, place, true);
        } else {
          walk(m, params, context, place, true);
        }
      });
  }

  void ground(const formula_t* f, const std::string& context, const Place& place) { walk(f, 0, context, place, false); }

 private:
  // Kept between walks to reuse its memory. Since walk clears it on entry, check must not start
  // another walk.
  std::vector<const formula_t*> todo;

  void walk(const formula_t* f, int params, const std::string& context, const Place& place, bool effect) {
    todo.clear();
    if (f) todo.push_back(f);
    while (!todo.empty()) {
      const formula_t* g = todo.back();
      todo.pop_back();
      if (g->type == F_ATOMIC) {
        if (g->atomic.equal) check(g, params, context, place, effect);
        continue;
      }
      // Siblings go on the stack like children, so long lists cost no call depth.
      for (const formula_t* child : {g->formula, g->next, g->literal, g->effect})
        if (child) todo.push_back(child);
    }
  }

  void check(const formula_t* e, int params, const std::string& context, const Place& place, bool effect) {
    std::string problem;
    int sides = 0;
    for (const idList_t* a = e->atomic.args; a; a = a->next) {
      ++sides;
      const bool variable = !a->name.empty() && a->name[0] == '?';
      // The goal and the initial situation pass 0 parameters, so a variable still found there is
      // an error whatever its id. The first unbound variable names the problem.
      if (variable && (a->id < 1 || a->id > params) && problem.empty())
        problem = a->name + " is bound by no parameter" + (params ? "" : " or quantifier");
    }
    // Later tests overwrite earlier findings, so an equality gets one message, and a wrong number
    // of sides takes precedence.
    if (effect) problem = "an equality cannot be an effect";
    if (sides != 2) problem = "an equality needs two sides";
    if (problem.empty()) return;
    std::cerr << "ERROR: " << (place.file.empty() ? "" : where(place) + ": ") << formulaText(e) << " in " << context
              << ": " << problem << "\n";
    failed = true;
  }
};

}  // namespace

void checkEqualities() {
  EqualityCheck check;
  std::vector<const schema_t*> order;
  for (const schema_t* s = schemas; s; s = s->next) order.push_back(s);
  for (auto s = order.rbegin(); s != order.rend(); ++s) check.schema(*s);
  // Without a noted place the file stays empty and the message is printed without a position.
  Place goal, init;
  for (const Definition& d : definitions)
    if (d.is_problem) goal = d.goal, init = d.init;
  check.ground(goalSituation, "the goal", goal);
  check.ground(initialSituation, "the initial situation", init);
  if (check.failed) end_run(ExitStatus::usage);
}

std::string goalPlace() {
  for (const Definition& d : definitions)
    if (d.is_problem && d.has_goal) return where(d.goal);
  return "";
}

std::string initPlace() {
  // There is no flag for :init as there is for :goal, so a filled-in file name tells that the
  // section was noted.
  for (const Definition& d : definitions)
    if (d.is_problem && !d.init.file.empty()) return where(d.init);
  return "";
}

void resetInputChecks() {
  definitions.clear();
  schema_places.clear();
  type_names.clear();
  object_notes.clear();
  predicate_notes.clear();
}

// Replaces the whole object, whereas resetInputChecks empties the containers one by one.
void reset_input_checks_state() { state = InputChecksState{}; }
