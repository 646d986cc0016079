// Builds small parse trees and name tables by hand for unit tests of the
// grounding and the formula queries.
#pragma once
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "grounding/atom_table.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

namespace tb {

inline std::deque<std::string>& text_store() {
  static std::deque<std::string> store;
  return store;
}

inline const char* keep(const std::string& s) { return text_store().emplace_back(s).c_str(); }

// Object argument with its object number.
inline idList_t* obj(const std::string& name, int id) {
  idList_t* a = new_idList();
  a->name = name;
  a->id = id;
  return a;
}

// Variable argument bound to parameter position `pos`.
inline idList_t* var(const std::string& name, int pos) { return obj(name, pos); }

inline idList_t* chain(std::initializer_list<idList_t*> items) {
  idList_t* head = nullptr;
  idList_t** tail = &head;
  for (idList_t* i : items) {
    *tail = i;
    tail = &i->next;
  }
  return head;
}

inline formula_t* atom(int pred, const std::string& name, std::initializer_list<idList_t*> args = {},
                       bool neg = false) {
  formula_t* f = new_formula(F_ATOMIC);
  f->atomic.id = pred;
  f->atomic.name = name;
  f->atomic.neg = neg ? 1 : 0;
  f->atomic.args = chain(args);
  return f;
}

inline formula_t* equality(idList_t* a, idList_t* b, bool neg = false) {
  formula_t* f = atom(1000, "=", {a, b}, neg);
  f->atomic.equal = 1;
  return f;
}

// A list of kind 7 cells holding the members in the given order.
inline formula_t* list(std::initializer_list<formula_t*> members) {
  formula_t* head = nullptr;
  formula_t** tail = &head;
  for (formula_t* m : members) {
    formula_t* cell = new_formula(F_LIST);
    cell->formula = m;
    *tail = cell;
    tail = &cell->next;
  }
  return head;
}

inline formula_t* node(int kind, formula_t* member) {
  formula_t* f = new_formula(kind);
  f->formula = member;
  return f;
}

inline formula_t* conj(std::initializer_list<formula_t*> members) { return node(F_AND, list(members)); }

inline formula_t* when(formula_t* cond, std::initializer_list<formula_t*> effects) {
  formula_t* f = new_formula(F_WHEN);
  f->formula = cond;
  f->effect = list(effects);
  return f;
}

// Name tables: predicate i + 1 is preds[i], object i + 1 is objs[i].
inline void names(std::initializer_list<std::string> preds, std::initializer_list<std::string> objs) {
  _low_predicateName.clear();
  for (const std::string& p : preds) _low_predicateName.push_back(keep(p));
  _low_objectName.clear();
  for (const std::string& o : objs) _low_objectName.push_back(keep(o));
}

// Forgets every atom: numbering starts again at 1.
inline void reset_atoms() {
  clearAtomHashBuckets();
  numberAtoms = 0;
}

inline int key_of(std::initializer_list<int> k, int* buf) {
  int n = 0;
  for (int x : k) buf[n++] = x;
  buf[n] = -1;
  return n;
}

}  // namespace tb

namespace tb {

// A schema with parameters ?name at positions 1..n; `effects` is the single
// effect alternative, a list of simple effects.
inline schema_t* schema(const std::string& name, std::initializer_list<std::string> params, formula_t* prec,
                        std::initializer_list<formula_t*> effects) {
  schema_t* s = new_schema();
  s->name = name;
  idList_t** tail = &s->vars;
  int pos = 0;
  for (const std::string& p : params) {
    *tail = var(p, ++pos);
    tail = &(*tail)->next;
  }
  s->prec = prec;
  s->effect = list({list(effects)});
  return s;
}

}  // namespace tb
