/*
 * Turns the names in parsed formulas into ids, replaces quantifiers by their instances and
 * flattens effects into plain lists. idMatchArgsVars resolves a formula and puts unknown
 * predicates and objects aside for rescue_later, which makes the final attempt.
 * setEffectAlternative flattens an effect at once unless it holds a quantifier; those wait for
 * expandSchemaEffects, which needs the complete object table and resolved ids. The type test walks
 * an index of the type table that is rebuilt when it is found out of date. generateNames and
 * generateVarsAndValues finally lay out names and parameter candidates in arrays addressed by id.
 * The work in progress is kept in one file-local state, so the order of these calls matters.
 */
#include "pddl/input_checks.h"
#include "pddl/names.h"
#include "pddl/normal_form.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <set>
#include <utility>

#include "base/errors.h"
#include "base/input_messages.h"
#include "pddl/run_state.h"

NameTables name_tables;

namespace {

bool same_name(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A variable argument that found no variable in scope, and where it was.
struct unbound_t {
  // Points at the argument in the tree, so expandSchemaEffects can see whether a later pass has
  // bound it after all.
  idList_t* arg;
  std::string context;
};

// What name resolution keeps between calls, for one run.
struct NamesState {
  std::vector<unbound_t> unbound_variables;
  // Effect cells whose alternative holds a quantifier: expanded once every
  // object is known.
  std::vector<formula_t*> pending_effects;
  // Makes the expansion a one-time step; generateVarsAndValues starts it if nobody has.
  bool effects_expanded = false;
  bool parse_failed = false;
  // A deque, because growing at the end leaves the existing bindings in place: chains handed out
  // by buildInstantiation point at its elements.
  std::deque<instantiation_t> instantiation_store;
  // Set once an atom was resolved with another argument count than its
  // predicate's declaration, or not against a declaration at all, or a
  // declaration was replaced: only then can the input checks find an atom of
  // the wrong arity, and they need not walk every formula again.
  bool arity_unsure = false;
  // The type hierarchy as the type test walks it. Every entry of `types` gets
  // its position in the table as `id` (unused otherwise) to index the marks of
  // one walk; an entry whose `id` does not lead back to it makes the index stale.
  bool types_dirty = true;
  std::vector<idList_t*> type_entries;  // by id
  std::vector<unsigned> type_mark;      // by id: the walk that last visited it
  // Raising this number makes all marks of earlier walks out of date at once, without clearing the
  // table for each type test.
  unsigned type_epoch = 0;
  std::vector<idList_t*> type_stack;
  bool type_graph_stale = false;
};
NamesState state;
// Bound to members of `state`, and still valid after reset_names_state assigns a new object to it.
auto& unbound_variables = state.unbound_variables;
auto& pending_effects = state.pending_effects;
auto& effects_expanded = state.effects_expanded;
auto& parse_failed = state.parse_failed;
auto& instantiation_store = state.instantiation_store;
auto& arity_unsure = state.arity_unsure;
auto& types_dirty = state.types_dirty;
auto& type_entries = state.type_entries;
auto& type_mark = state.type_mark;
auto& type_epoch = state.type_epoch;
auto& type_stack = state.type_stack;
auto& type_graph_stale = state.type_graph_stale;

int countIds(const idList_t* l) {
  int n = 0;
  for (; l; l = l->next) ++n;
  return n;
}


// Numbers the entries in table order, resets the marks and ends the run if a type is its own
// ancestor. It returns at once while the index is current.
void checkTypeGraph() {
  // The size comparison notices entries added or removed without a call to typesChanged. A
  // replaced entry of equal count passes here and is caught by markTypeEntry.
  if (!types_dirty && type_entries.size() == types.size()) return;
  types_dirty = false;
  int count = 0;
  type_entries.clear();
  for (auto& entry : types) {
    entry.second->id = count++;
    type_entries.push_back(entry.second);
  }
  type_mark.assign(static_cast<size_t>(count), 0);
  // isOfType raises the number before it walks, so marks of 0 count as not visited.
  type_epoch = 0;
  // Depth-first search with colours: 1 on the current path, 2 finished.
  std::vector<char> colour(static_cast<size_t>(count), 0);
  std::vector<std::pair<idList_t*, idList_t*>> path;  // entry, next parent to follow
  for (auto& entry : types) {
    idList_t* root = entry.second;
    if (colour[static_cast<size_t>(root->id)]) continue;
    colour[static_cast<size_t>(root->id)] = 1;
    path.emplace_back(root, root->type);
    while (!path.empty()) {
      idList_t* parent = path.back().second;
      if (!parent) {
        colour[static_cast<size_t>(path.back().first->id)] = 2;
        path.pop_back();
        continue;
      }
      // The cursor moves on before the parent is pushed, since afterwards path.back() is the
      // parent's own entry.
      path.back().second = parent->next;
      auto it = types.find(parent->name);
      // A parent without an entry of its own ends this branch; it is no error here.
      if (it == types.end()) continue;
      idList_t* p = it->second;
      // Colour 1 means the parent is an ancestor still being explored. With a under b and b under
      // a, the search goes from a to b and meets a again in colour 1. When two types merely share
      // a parent, the second visit finds colour 2 and goes on.
      if (colour[static_cast<size_t>(p->id)] == 1) {
        input_messages() << "ERROR: the type hierarchy has a cycle through type " << p->name << "\n";
        end_run(ExitStatus::usage);
      }
      if (colour[static_cast<size_t>(p->id)] == 0) {
        colour[static_cast<size_t>(p->id)] = 1;
        path.emplace_back(p, p->type);
      }
    }
  }
}

// Puts a type on the stack of the current walk at most once, so shared ancestors are not explored
// again. Names without an entry are skipped.
void markTypeEntry(const std::string& name) {
  auto it = types.find(name);
  if (it == types.end()) return;
  const int id = it->second->id;
  // The id is used as an index only if it leads back to this very entry. A new or replaced entry
  // may carry an id that is out of range or belongs to another type.
  if (id < 0 || static_cast<size_t>(id) >= type_entries.size() || type_entries[static_cast<size_t>(id)] != it->second) {
    // The table changed behind our back: index it again.
    type_graph_stale = true;
    return;
  }
  unsigned& mark = type_mark[static_cast<size_t>(id)];
  if (mark == type_epoch) return;
  mark = type_epoch;
  type_stack.push_back(it->second);
}

// Unknown predicates and objects may still be declared later, so they are queued and not treated
// as errors. A variable has to be found in the given scope.
void resolveAtom(formula_t* f, idList_t* vars) {
  auto pred = predicates.find(f->atomic.name);
  if (pred != predicates.end()) {
    f->atomic.id = pred->second->atomic.id;
    f->atomic.equal = pred->second->atomic.equal;
    // Equalities are left out because checkEqualities counts their sides itself.
    if (!f->atomic.equal && countIds(f->atomic.args) != countIds(pred->second->atomic.args)) arity_unsure = true;
  } else {
    input_messages() << "parser(idMatchArgsVars): no predicate for " << f->atomic.name << "\n";
    later_formula.push_back(f);
    arity_unsure = true;
  }
  for (idList_t* arg = f->atomic.args; arg; arg = arg->next) {
    if (!arg->name.empty() && arg->name[0] == '?') {
      // The list runs from the innermost scope outwards, as quantifiers put their own variables in
      // front. The first match therefore lets an inner variable hide an outer one of the same
      // name.
      idList_t* v = vars;
      while (v && !same_name(v->name, arg->name)) v = v->next;
      if (v) {
        arg->id = v->id;
      } else {
        // A copy of a macro body keeps the macro's positions for parameters
        // the use left out; they must not bind to the schema's parameters.
        arg->id = 0;
        input_messages() << "parser(idMatchArgsVars): no variable for " << arg->name << "\n";
        // Without a context the miss is only logged. With one, it becomes an error in
        // expandSchemaEffects unless the argument has received an id of 1 or more by then.
        if (!resolution_context.empty()) unbound_variables.push_back({arg, resolution_context});
      }
    } else {
      auto obj = objects.find(arg->name);
      if (obj != objects.end()) {
        arg->id = obj->second->id;
      } else {
        input_messages() << "parser(idMatchArgsVars): no object for " << arg->name << "\n";
        later_object.push_back(arg);
      }
    }
  }
}

// Also follows `next`, so it covers the whole chain that starts at the given node. The explicit
// stack keeps long effects from deepening the calls.
bool hasQuantifier(formula_t* f) {
  std::vector<formula_t*> stack;
  if (f) stack.push_back(f);
  while (!stack.empty()) {
    formula_t* g = stack.back();
    stack.pop_back();
    if (g->type == F_FORALL || g->type == F_FORALL_EFFECT || g->type == F_EXISTS) return true;
    if (g->type == F_ATOMIC) continue;
    for (formula_t* child : {g->formula, g->next, g->literal, g->effect})
      if (child) stack.push_back(child);
  }
  return false;
}

// Whether a type list names the root type.
bool namesObject(const idList_t* type) {
  for (; type; type = type->next)
    if (same_name(type->name, "object")) return true;
  return false;
}

// Objects a quantified variable ranges over, in table order: every object,
// typed or not, for an untyped variable or one of type object; the objects
// of its type otherwise.
std::vector<idList_t*> admissibleObjects(idList_t* var) {
  std::vector<idList_t*> out;
  const bool every = !var->type || namesObject(var->type);
  for (auto& entry : objects) {
    idList_t* o = entry.second;
    if (every || (o->type && isOfType(o->type, var->type))) out.push_back(o);
  }
  return out;
}

// Binds one variable per level and adds one list cell for each complete combination: candidates of
// 2 and 3 objects give 6 cells. Cells are put in front of `result`, so the last combination comes
// first. If a variable has no candidates, `result` comes back unchanged.
formula_t* instantiateOver(formula_t* f, const std::vector<idList_t*>& vars,
                           const std::vector<std::vector<idList_t*>>& candidates, size_t k,
                           instantiation_t* inst, formula_t* result) {
  if (k == vars.size()) {
    formula_t* cell = new_formula(F_LIST);
    // The outer variables are replaced before inner quantifiers are unfolded, so those already see
    // the chosen objects. Working on a copy matters because unfoldQuantifiers rewrites nodes in
    // place, and the body is needed again for the next combination.
    cell->formula = unfoldQuantifiers(copyReplaceFormula(f, inst));
    cell->next = result;
    return cell;
  }
  for (idList_t* o : candidates[k]) {
    // The binding lives on the stack for this one call, which is enough because copyReplaceFormula
    // copies the values out and keeps no pointer to it.
    instantiation_t binding{vars[k], o, inst};
    result = instantiateOver(f, vars, candidates, k + 1, &binding, result);
  }
  return result;
}

void appendCell(formula_t* f, formula_t*& head, formula_t*& tail) {
  formula_t* cell = new_formula(F_LIST);
  cell->formula = f;
  if (tail)
    tail->next = cell;
  else
    head = cell;
  tail = cell;
}

// Conjunctions and nested lists dissolve into their members, so (and p (and q r)) becomes the
// cells p, q, r. A conditional effect stays whole as one cell, and null adds nothing.
void linearizeInto(formula_t* f, formula_t*& head, formula_t*& tail) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
    case F_EMPTY:
    case F_SET:
    case F_WHEN:
      appendCell(f, head, tail);
      return;
    case F_LIST: {
      formula_t* c = f;
      // A chain of cells may end in a formula that is not a cell itself; the line after the loop
      // takes that last one.
      for (; c && c->type == F_LIST; c = c->next) linearizeInto(c->formula, head, tail);
      if (c) linearizeInto(c, head, tail);
      return;
    }
    case F_AND:
      linearizeInto(f->formula, head, tail);
      return;
    default:
      std::cout << "parse(linearizeEffect): unexpected formula type " << f->type << "\n";
      return;
  }
}

}  // namespace

void idMatchArgsVars(formula_t* f, idList_t* vars) {
  if (!f) return;
  switch (f->type) {
    case F_ATOMIC:
      resolveAtom(f, vars);
      return;
    case F_EMPTY:
    case F_CERTAINTY:
      return;
    case F_AND:
    case F_OR:
    case F_NOT:
    case F_SUM:
    case F_KNOW:
    case F_UNKNOWN:
    case F_ONEOF:
      idMatchArgsVars(f->formula, vars);
      return;
    case F_FORALL:
    case F_FORALL_EFFECT:
    case F_EXISTS: {
      idList_t* own = f->vars;
      if (!own) {
        idMatchArgsVars(f->formula, vars);
        return;
      }
      // The outer variables follow the quantifier's own for the body only.
      idList_t* last = own;
      while (last->next) last = last->next;
      last->next = vars;
      idMatchArgsVars(f->formula, own);
      // Cuts the outer variables off again. Otherwise the quantifier would keep them in its own
      // list, and instantiateFormula would range over them too. For ?y inside ?x, the list is ?y
      // ?x during the body and ?y afterwards.
      last->next = nullptr;
      return;
    }
    case F_LIST: {
      formula_t* c = f;
      for (; c && c->type == F_LIST; c = c->next) idMatchArgsVars(c->formula, vars);
      if (c) idMatchArgsVars(c, vars);
      return;
    }
    case F_SET:
      idMatchArgsVars(f->literal, vars);
      idMatchArgsVars(f->formula, vars);
      return;
    case F_WHEN:
      idMatchArgsVars(f->formula, vars);
      idMatchArgsVars(f->effect, vars);
      return;
    default:
      std::cout << "parse(idMatchArgsVars): unexpected formula type " << f->type << "\n";
      // Atoms below an unexpected node were not compared with their declarations, so checkInput
      // has to walk the formulas itself.
      arity_unsure = true;
      return;
  }
}

// Runs once the declarations are complete; a name still unknown then ends the run. Argument counts
// need no test here, because resolveAtom set arity_unsure when it queued the atom.
void rescue_later() {
  for (formula_t* f : later_formula) {
    auto pred = predicates.find(f->atomic.name);
    if (pred == predicates.end()) {
      input_messages() << "FALTAL: parser(idMatchArgsVars): no predicate for " << f->atomic.name << "\n";
      end_run(ExitStatus::usage);
    }
    f->atomic.id = pred->second->atomic.id;
    f->atomic.equal = pred->second->atomic.equal;
  }
  for (idList_t* arg : later_object) {
    auto obj = objects.find(arg->name);
    if (obj == objects.end()) {
      input_messages() << "FATAL: parser(idMatchArgsVars): no object for " << arg->name << "\n";
      end_run(ExitStatus::usage);
    }
    arg->id = obj->second->id;
  }
  later_formula.clear();
  later_object.clear();
}

// Ids start at 1 and array positions at 0, so id 1 fills position 0. Ids outside the range are
// passed over, and a position that no entry claims stays null.
void generateNames() {
  _low_schemaName.assign(_low_schemaTable.size(), nullptr);
  for (size_t i = 0; i < _low_schemaTable.size(); ++i) _low_schemaName[i] = _low_schemaTable[i]->name.c_str();
  // Node names never change, so the arrays can point at them.
  _low_predicateName.assign(static_cast<size_t>(_low_numberPredicates), nullptr);
  for (auto& entry : predicates) {
    int id = entry.second->atomic.id;
    if (id >= 1 && id <= _low_numberPredicates)
      _low_predicateName[static_cast<size_t>(id - 1)] = entry.second->atomic.name.c_str();
  }
  _low_objectName.assign(static_cast<size_t>(numberObjects), nullptr);
  for (auto& entry : objects) {
    int id = entry.second->id;
    if (id >= 1 && id <= numberObjects) _low_objectName[static_cast<size_t>(id - 1)] = entry.second->name.c_str();
  }
}

// True when the first names agree, or when the first name of `t2` is found above a name of `t1`:
// truck passes for vehicle if truck is declared under vehicle. A missing `t2` accepts only a
// missing `t1`.
bool isOfType(idList_t* t1, idList_t* t2) {
  if (!t2) return !t1;
  if (!t1) return false;
  if (same_name(t1->name, t2->name)) return true;
  for (;;) {
    checkTypeGraph();
    // When the counter wraps to 0, old marks could equal new numbers and hide types from the walk.
    // They are cleared, and counting restarts at 1 because 0 stands for not visited.
    if (++type_epoch == 0) {
      std::fill(type_mark.begin(), type_mark.end(), 0u);
      type_epoch = 1;
    }
    // Is t2's first name a proper ancestor of some name of t1?
    type_graph_stale = false;
    type_stack.clear();
    for (idList_t* n = t1; n; n = n->next) markTypeEntry(n->name);
    bool found = false;
    while (!type_stack.empty() && !found) {
      idList_t* entry = type_stack.back();
      type_stack.pop_back();
      for (idList_t* p = entry->type; p && !found; p = p->next) {
        // The name is compared before any lookup, so an ancestor that has no entry of its own is
        // still found.
        found = same_name(p->name, t2->name);
        if (!found) markTypeEntry(p->name);
      }
    }
    if (found) return true;
    // A match holds even with an outdated index, but a miss may come from a skipped entry. The
    // index is then rebuilt and the walk repeated.
    if (!type_graph_stale) return false;
    types_dirty = true;
  }
}

void generateVarsAndValues() {
  if (!effects_expanded) expandSchemaEffects();
  const size_t n_schemas = _low_schemaTable.size();
  const size_t n_params = static_cast<size_t>(std::max(maxParameters, 0));
  // One element more than the largest parameter count, all zero, so a 0 follows the last parameter
  // id of each schema.
  _low_vars.assign(n_schemas, std::vector<int>(n_params + 1, 0));
  _low_values.assign(n_schemas * n_params, std::vector<int>(1, 0));
  std::vector<int> all_objects;
  for (auto& entry : objects) all_objects.push_back(entry.second->id);
  all_objects.push_back(0);
  // The candidates of a typed parameter depend only on its first type name.
  std::map<std::string, std::vector<int>, ci_less> by_type;
  for (size_t s = 0; s < n_schemas; ++s) {
    size_t k = 0;
    for (idList_t* param = _low_schemaTable[s]->vars; param && k < n_params; param = param->next, ++k) {
      _low_vars[s][k] = param->id;
      // The lists are grouped by parameter position, then by schema. With 3 schemas, position 1 of
      // schema 2 is at 2 + 1 * 3 = 5. Positions a schema does not use keep the single 0 they
      // started with, which also ends the filled lists.
      std::vector<int>& values = _low_values[s + k * n_schemas];
      if (!param->type) {
        values = all_objects;
        continue;
      }
      if (!(_low_requirements & 2))
        std::cout << "parser(generateVarsAndValues): using types without :typing requirements.\n";
      auto it = by_type.find(param->type->name);
      if (it == by_type.end()) {
        std::vector<int> list;
        for (auto& entry : objects)
          if (isOfType(entry.second->type, param->type)) list.push_back(entry.second->id);
        list.push_back(0);
        it = by_type.emplace(param->type->name, std::move(list)).first;
      }
      values = it->second;
    }
  }
}

// Pairs parameters and arguments by position, in order. If one list is longer, the surplus is
// reported and left without a binding. The bindings belong to instantiation_store, so the caller
// must not free them.
instantiation_t* buildInstantiation(idList_t* vars, idList_t* args) {
  instantiation_t* head = nullptr;
  instantiation_t* tail = nullptr;
  idList_t* v = vars;
  idList_t* a = args;
  for (; v && a; v = v->next, a = a->next) {
    instantiation_t* b = &instantiation_store.emplace_back();
    b->var = v;
    b->val = a;
    if (tail)
      tail->next = b;
    else
      head = b;
    tail = b;
  }
  if (v || a) std::cout << "parse(buildInstantiation): wrong number or arguments\n";
  return head;
}

// Builds a new tree in which arguments named by a binding take its value; the formula passed in is
// not changed. Copied atoms are not queued for rescue_later, so they keep whatever ids the
// original has at this moment.
formula_t* copyReplaceFormula(formula_t* f, instantiation_t* inst) {
  if (!f) return nullptr;
  switch (f->type) {
    case F_ATOMIC: {
      formula_t* g = new_formula(F_ATOMIC);
      g->atomic.id = f->atomic.id;
      g->atomic.neg = f->atomic.neg;
      g->atomic.equal = f->atomic.equal;
      g->atomic.name = f->atomic.name;
      idList_t* tail = nullptr;
      for (idList_t* arg = f->atomic.args; arg; arg = arg->next) {
        idList_t* copy = new_idList();
        instantiation_t* b = inst;
        while (b && !same_name(b->var->name, arg->name)) b = b->next;
        // The fields are copied one by one and `next` is left out: the value is an entry of
        // another list, whose rest must not become arguments here.
        const idList_t* from = b ? b->val : arg;
        copy->id = from->id;
        copy->name = from->name;
        copy->type = from->type;
        if (tail)
          tail->next = copy;
        else
          g->atomic.args = copy;
        tail = copy;
      }
      return g;
    }
    case F_AND:
    case F_OR:
    case F_NOT:
    case F_SUM:
    case F_KNOW:
    case F_UNKNOWN:
    case F_ONEOF: {
      formula_t* g = new_formula(f->type);
      g->formula = copyReplaceFormula(f->formula, inst);
      return g;
    }
    case F_FORALL:
    case F_FORALL_EFFECT:
    case F_EXISTS: {
      formula_t* g = new_formula(f->type);
      // The variable list is shared with the original quantifier, so changing it through one copy
      // would change the others.
      g->vars = f->vars;
      g->formula = copyReplaceFormula(f->formula, inst);
      return g;
    }
    case F_LIST: {
      formula_t* head = nullptr;
      formula_t* tail = nullptr;
      formula_t* c = f;
      for (; c && c->type == F_LIST; c = c->next) appendCell(copyReplaceFormula(c->formula, inst), head, tail);
      // `tail` is set here, because the first node was itself a cell and the loop ran at least
      // once.
      if (c) tail->next = copyReplaceFormula(c, inst);
      return head;
    }
    // Conditional effects and assignments are copied too, so that a
    // quantified variable is bound inside them.
    case F_SET: {
      formula_t* g = new_formula(F_SET);
      g->literal = copyReplaceFormula(f->literal, inst);
      g->formula = copyReplaceFormula(f->formula, inst);
      return g;
    }
    case F_WHEN: {
      formula_t* g = new_formula(F_WHEN);
      g->formula = copyReplaceFormula(f->formula, inst);
      g->effect = copyReplaceFormula(f->effect, inst);
      return g;
    }
    default:
      // Other kinds are returned as they are, so the copies share that node.
      return f;
  }
}

// Looks up the candidates of each variable once, before the combinations are built. Without
// variables there is one empty combination and thus one copy of the body.
formula_t* instantiateFormula(formula_t* f, idList_t* vars, instantiation_t* inst, formula_t* result) {
  std::vector<idList_t*> var_list;
  std::vector<std::vector<idList_t*>> candidates;
  for (idList_t* v = vars; v; v = v->next) {
    var_list.push_back(v);
    candidates.push_back(admissibleObjects(v));
  }
  return instantiateOver(f, var_list, candidates, 0, inst, result);
}

// Changes most nodes in place but returns a new one for a quantifier, so callers must store the
// result in place of what they passed.
formula_t* unfoldQuantifiers(formula_t* f) {
  if (!f) return nullptr;
  switch (f->type) {
    case F_ATOMIC:
      return f;
    case F_AND:
    case F_OR:
    case F_NOT:
    case F_SUM:
    case F_KNOW:
    case F_UNKNOWN:
    case F_ONEOF:
      f->formula = unfoldQuantifiers(f->formula);
      return f;
    case F_FORALL:
    case F_FORALL_EFFECT:
    case F_EXISTS: {
      // "Exists" becomes a disjunction and both "forall" kinds a conjunction of the instances.
      // With no admissible object, the new node has an empty member list.
      formula_t* g = new_formula(f->type == F_EXISTS ? F_OR : F_AND);
      g->formula = instantiateFormula(f->formula, f->vars, nullptr, nullptr);
      return g;
    }
    case F_LIST: {
      formula_t* c = f;
      for (; c && c->type == F_LIST; c = c->next) {
        c->formula = unfoldQuantifiers(c->formula);
        // A last node that is not a cell must be replaced through its predecessor, as the loop
        // stops before reaching it.
        if (c->next && c->next->type != F_LIST) c->next = unfoldQuantifiers(c->next);
      }
      return f;
    }
    case F_WHEN:
      f->formula = unfoldQuantifiers(f->formula);
      f->effect = unfoldQuantifiers(f->effect);
      return f;
    case F_SET:
      f->formula = unfoldQuantifiers(f->formula);
      return f;
    default:
      std::cout << "parse(unfoldQuantifiers): unexpected formula type " << f->type << "\n";
      return f;
  }
}

// An effect without members gives null for both the head and `tail`.
formula_t* linearizeEffect(formula_t* f, formula_t*& tail) {
  formula_t* head = nullptr;
  tail = nullptr;
  linearizeInto(f, head, tail);
  return head;
}

// A quantifier cannot be unfolded while objects may still be added, as those would be missing from
// its instances. The cell then holds the raw effect, and its address is kept, so it must remain in
// place until expandSchemaEffects fills in the list.
void setEffectAlternative(formula_t* cell, formula_t* alternative) {
  if (hasQuantifier(alternative)) {
    cell->formula = alternative;
    pending_effects.push_back(cell);
    return;
  }
  formula_t* tail;
  cell->formula = linearizeEffect(unfoldQuantifiers(alternative), tail);
  noteEffectList(cell->formula);
}

// Finishes the effects that were held back. Objects and types must be complete and rescue_later
// done, since the instances copy ids as they stand. After a failed parse the step counts as done,
// but nothing is expanded.
void expandSchemaEffects() {
  if (effects_expanded) return;
  effects_expanded = true;
  if (parse_failed) return;
  checkTypeGraph();
  bool unbound = false;
  std::set<idList_t*> reported;
  for (const unbound_t& u : unbound_variables) {
    // An argument may have been bound by a later pass, or recorded more than once; the first is
    // dropped and the second reported a single time.
    if (u.arg->id >= 1 || !reported.insert(u.arg).second) continue;
    input_messages() << "ERROR: variable " << u.arg->name << " is not in scope in " << u.context << "\n";
    unbound = true;
  }
  if (unbound) end_run(ExitStatus::usage);
  for (formula_t* cell : pending_effects) {
    formula_t* tail;
    cell->formula = linearizeEffect(unfoldQuantifiers(cell->formula), tail);
  }
  pending_effects.clear();
  normalizeConditions();
  // Comes last because it accepts only objects and schema parameters. A variable whose quantifier
  // is still in place could be reported as unbound.
  checkEqualities();
}

void noteParseFailure() { parse_failed = true; }

bool arityMayDisagree() { return arity_unsure; }

void notePredicateReplaced() { arity_unsure = true; }

// Needed when the parents of an existing entry change: neither the table size nor the ids would
// show it, and the check for cycles would not be repeated.
void typesChanged() { types_dirty = true; }

// The marks and their counter need no reset, as checkTypeGraph sets both when it rebuilds the
// index. The stored bindings are kept, so chains from buildInstantiation remain usable.
void resetNames() {
  later_formula.clear();
  later_object.clear();
  _low_predicateName.clear();
  _low_objectName.clear();
  _low_schemaName.clear();
  _low_vars.clear();
  _low_values.clear();
  resolution_context.clear();
  unbound_variables.clear();
  pending_effects.clear();
  effects_expanded = false;
  parse_failed = false;
  types_dirty = true;
  type_entries.clear();
  arity_unsure = false;
}

// Also drops the stored bindings, so no chain from buildInstantiation may be used after this call.
void reset_names_state() {
  state = NamesState{};
  name_tables = NameTables{};
}
