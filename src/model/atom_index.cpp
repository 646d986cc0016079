/*
 * Builds reverse indexes from literals to the ground actions and conditional effects that require
 * or change them, then uses them to classify the initial uncertainty. A literal is a signed atom
 * number: the sign picks one of two tables, the absolute value the slot. finishInstanceDB comes
 * first, since it sizes the tables and registers the conditional effects that the static tests and
 * setup_from_oneof look up. setup_from_oneof and create_actions_p each work once, guarded by flags
 * that resetAtomIndexes clears. All results live in the shared atom_index_tables.
 */
#include "model/atom_index.h"

#include <algorithm>
#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "grounding/reachability.h"
#include "logic/clauses.h"
#include "model/instance_db.h"

AtomIndexTables atom_index_tables;

const std::string active_pred = "ACTIVE";
const std::string all_end_pred = "ALL_END";
const std::string cont_dummy_pred = "CONT_DUMMY";

namespace {

// The header gives this flag no alias of its own, so it is named here for this file alone.
auto& actions_p_created = atom_index_tables.actions_p_created;

// Widened before the negation, because negating the smallest int would overflow.
size_t atom_of(int l) { return l < 0 ? static_cast<size_t>(-static_cast<long long>(l)) : static_cast<size_t>(l); }

template <class T>
T& entry(std::vector<T>& v, size_t a) {
  if (v.size() <= a) v.resize(a + 1);
  return v[a];
}

// Reads an entry without growing the index.
bool entry_empty(const std::vector<IndexList>& v, size_t a) { return a >= v.size() || v[a].empty(); }

// The set is ascending, so a pair such as {-7, 7} has its negative member first and compares equal
// after one negation.
bool complementary_pair_of_two(const std::set<int>& s) {
  return s.size() == 2 && *s.begin() == -*s.rbegin() && *s.begin() != 0;
}

// Indices come mostly in ascending order: appending is the common case.
void add_index(IndexList& s, unsigned i) { s.insert(i); }

void index_literals(const LiteralSet& lits, unsigned i, std::vector<IndexList>& pos, std::vector<IndexList>& neg) {
  for (int l : lits) {
    if (l > 0)
      add_index(entry(pos, atom_of(l)), i);
    else
      add_index(entry(neg, atom_of(l)), i);
  }
}

}  // namespace

// Goes through positions, so both the action and its conds must still have the entry that was
// registered. Number 0 is refused because that slot holds no effect.
When& whenAt(unsigned k) {
  KOVRIN_CHECK(k >= 1 && k < whens.size());
  const WhenRef& r = whens[k];
  KOVRIN_CHECK(r.action < actions.size() && r.pos < actions[r.action].conds.size());
  return actions[r.action].conds[r.pos];
}

// Valid atoms run from 1, so n has to be the highest atom number plus one. Clearing before the
// resize matters: a resize alone would keep the old lists.
void initAtomsDB(unsigned n) {
  for (auto* v : {&actionReqPosAtom, &actionReqNegAtom, &actionAddAtom, &actionDelAtom, &whenReqPosAtom,
                  &whenReqNegAtom, &whenAddAtom, &whenDelAtom}) {
    v->clear();
    v->resize(n);
  }
  litModPosAtom.clear();
  litModPosAtom.resize(n);
  litModNegAtom.clear();
  litModNegAtom.resize(n);
}

IndexList& whenReqLit(int l) {
  return l >= 1 ? entry(whenReqPosAtom, atom_of(l)) : entry(whenReqNegAtom, atom_of(l));
}

IndexList& whenEffLit(int l) {
  return l >= 1 ? entry(whenAddAtom, atom_of(l)) : entry(whenDelAtom, atom_of(l));
}

// For a condition literal l, the effects of the registered rules that have l among their
// conditions.
LiteralList& litModEff(int l) {
  return l >= 1 ? entry(litModPosAtom, atom_of(l)) : entry(litModNegAtom, atom_of(l));
}

void setWhenReqLit(unsigned w, int l) { add_index(whenReqLit(l), w); }
void setWhenEffLit(unsigned w, int l) { add_index(whenEffLit(l), w); }
void setLitModEff(int c, int e) { litModEff(c).insert(e); }

// Making -p true is the same as deleting p, so a negative literal is looked up in the delete
// table. Conditional effects are not consulted; those are found through whenEffLit.
bool some_action_adds(int l) {
  return l >= 1 ? !entry_empty(actionAddAtom, atom_of(l)) : !entry_empty(actionDelAtom, atom_of(l));
}

bool some_action_deletes(int l) {
  return l >= 1 ? !entry_empty(actionDelAtom, atom_of(l)) : !entry_empty(actionAddAtom, atom_of(l));
}

// Must run once per database: it appends three atoms and maps static_atoms through r2a in place,
// so a second run would translate numbers that are already translated.
void finishInstanceDB() {
  Phase phase("finishInstanceDB(void)");

  for (const std::string* name : {&active_pred, &all_end_pred, &cont_dummy_pred}) {
    ++natoms;
    if (atoms.size() <= natoms) atoms.resize(natoms + 1);
    atoms[natoms] = *name;
  }
  // natoms is now the number of the last marker. Starting from 10 atoms, the markers get 11, 12
  // and 13, and active_pred_n is 13 - 2 = 11.
  active_pred_n = static_cast<int>(natoms) - 2;
  all_end_pred_n = static_cast<int>(natoms) - 1;
  cont_dummy_pred_n = static_cast<int>(natoms);

  // Sized only after the markers are added, so that they have slots too.
  initAtomsDB(natoms + 1);
  whens.clear();
  // Most actions have a conditional effect or none: room for one each
  // spares the copies of a growing registry.
  whens.reserve(actions.size() + 1);
  // Occupies position 0, so the first registered effect gets number 1.
  whens.emplace_back();

  size_t registered = 0;
  for (size_t i = 1; i < actions.size(); ++i) {
    Act& a = actions[i];
    KOVRIN_CHECK(a.index == i);
    const unsigned ai = static_cast<unsigned>(i);
    index_literals(a.prec, ai, actionReqPosAtom, actionReqNegAtom);
    index_literals(a.eff, ai, actionAddAtom, actionDelAtom);
    for (size_t p = 0; p < a.conds.size(); ++p) {
      When& w = a.conds[p];
      // Unused effects get no number and appear in none of the rule indexes.
      if (!w.used) continue;
      const unsigned idx = static_cast<unsigned>(whens.size());
      w.father = i;
      w.index = idx;
      // Has to precede the trace below, which already looks the effect up by its new number.
      whens.push_back(WhenRef{i, p});
      ++registered;
      if (options.trace.verbose > 24)
        std::cout << "para action " << a.name << " Registrado " << static_cast<const void*>(&whenAt(idx))
                  << " cond=" << static_cast<const void*>(&w) << " with index = " << idx << "\n";
      for (int c : w.prec) setWhenReqLit(idx, c);
      for (int e : w.eff) setWhenEffLit(idx, e);
      // Records each pair of condition and effect: conditions {1, 2} with effect {3} give 1 -> 3
      // and 2 -> 3. A rule without conditions adds nothing here.
      for (int c : w.prec)
        for (int e : w.eff) setLitModEff(c, e);
    }
    if (options.trace.verbose > 19) {
      std::cout << "Action (" << i << ")\n";
      a.dump(std::cout);
    }
  }

  for (int u : unknown) {
    KOVRIN_CHECK(u > 0);
    // A simple unknown atom counts as relevant only if some rule requires it true and some rule
    // requires it false; other unknown atoms always count.
    if (simple_unknown.count(u) && (whenReqLit(u).empty() || whenReqLit(-u).empty())) continue;
    unknown_relevant.insert(u);
  }
  std::cout << "Unknown relevant = " << unknown_relevant.size() << "\n";
  std::cout << "Unknown = " << unknown.size() << "\n";

  // The nodes are renumbered and moved over, not made again; the numbering
  // keeps the order of most atoms, so each likely goes right after the last.
  std::set<int> renumbered;
  auto hint = renumbered.end();
  while (!static_atoms.empty()) {
    auto node = static_atoms.extract(static_atoms.begin());
    const int a = node.value();
    KOVRIN_CHECK(a >= 1 && static_cast<size_t>(a) < r2a.size() && r2a[a] > 0);
    node.value() = r2a[a];
    hint = std::next(renumbered.insert(hint, std::move(node)));
  }
  static_atoms.swap(renumbered);

  // Runs after the registration loop because the test reads the finished indexes.
  for (const std::set<int>& g : oneof) {
    if (!disjunction_is_static(g, false)) continue;
    std::cout << "QRZ static oneof during collectin ";
    t0c::pset(g);
    static_oneof_atoms.insert(g.begin(), g.end());
  }
  std::cout << "Static oneof atoms: ";
  for (int l : static_oneof_atoms) std::cout << l << " ";
  std::cout << "\n";

  KOVRIN_CHECK(registered + 1 == whens.size());
  // Reads each number back through the registry, to confirm that the effect found there carries
  // the same number.
  for (size_t k = 1; k < whens.size(); ++k) {
    const When& w = whenAt(static_cast<unsigned>(k));
    if (w.index != k) {
      std::cout << "Error on index of when[i] != " << w.index << " with i " << k << "\n";
      w.dump(std::cout);
      KOVRIN_CHECK(w.index == k);
    }
  }

}

bool disjunction_is_static(const std::set<int>& C, bool do_xor) {
  // Only the plain disjunction is handled here; the exactly-one case belongs to oneof_is_static.
  KOVRIN_CHECK(!do_xor);
  if (complementary_pair_of_two(C)) return true;
  for (int l : C) {
    if (some_action_deletes(l)) continue;
    // A rule that falsifies l has to make another member true in the same step. For C = {1, 2},
    // effects {-1, 2} pass, while {-1} alone gives false.
    for (unsigned k : whenEffLit(-l)) {
      const When& w = whenAt(k);
      if (!w.used) continue;
      bool kept = false;
      for (int e : w.eff)
        if (e != -l && C.count(e)) {
          kept = true;
          break;
        }
      if (!kept) return false;
    }
  }
  return true;
}

bool oneof_is_static(const std::set<int>& G) {
  if (complementary_pair_of_two(G)) return true;
  // Falsifying a member must make exactly one other member true.
  for (int l : G) {
    if (some_action_deletes(l)) continue;
    for (unsigned k : whenEffLit(-l)) {
      const When& w = whenAt(k);
      if (!w.used) continue;
      // Without l as a condition the rule could fire when l is already false, and would then add a
      // second true member.
      if (!w.prec.count(l)) return false;
      int count = 0;
      for (int e : w.eff)
        if (e != -l && G.count(e)) ++count;
      if (count != 1) return false;
    }
  }
  // Making a member true must falsify exactly one member that held.
  for (int l : G) {
    if (some_action_adds(l)) continue;
    for (unsigned k : whenEffLit(l)) {
      const When& w = whenAt(k);
      if (!w.used) continue;
      if (w.eff.empty()) return false;
      int count = 0;
      for (int e : w.eff) {
        if (e == l || !G.count(-e)) continue;
        // The falsified member must be a condition, or it might not have held. For G = {1, 2, 3},
        // condition {2} with effects {1, -2} passes; conditions {2, 3} with effects {1, -2, -3}
        // count 2 and fail.
        if (!w.prec.count(-e)) return false;
        ++count;
      }
      if (count != 1) return false;
    }
  }
  return true;
}

// The flag matters because oneof itself is extended below.
void setup_from_oneof() {
  if (oneof_set) return;
  oneof_set = true;

  // Sized before the pairs are appended, so is_dynamic has entries for the original groups only.
  is_dynamic.assign(oneof.size(), false);
  // One member that some action or rule can change, in either direction, marks the whole group.
  for (size_t i = 0; i < oneof.size(); ++i)
    for (int l : oneof[i])
      if (some_action_adds(l) || some_action_deletes(l) || !whenEffLit(l).empty() || !whenEffLit(-l).empty()) {
        is_dynamic[i] = true;
        break;
      }

  all_unknown = unknown;
  no_oneof = unknown;
  for (const std::set<int>& g : oneof)
    for (int l : g) {
      no_oneof.erase(l);
      all_unknown.insert(l);
    }
  std::cout << "Unknown atoms: ";
  for (int l : all_unknown) std::cout << l << " ";
  std::cout << "\n";
  std::cout << "Unknown not in oneof: ";
  for (int l : no_oneof) std::cout << l << " ";
  std::cout << "\n";

  // Gives each leftover atom a group of its own, so that every unknown atom can be found through
  // x2oneof. With two groups and leftovers 5 and 8, positions 2 and 3 become {-5, 5} and {-8, 8}.
  for (int x : no_oneof) oneof.push_back(std::set<int>{x, -x});
  // Taken after the last append, since growth moves the array; any later growth of oneof would
  // leave this pointer dangling.
  dir_oneof = oneof.data();

  for (size_t i = 0; i < oneof.size(); ++i)
    for (int a : oneof[i])
      if (a > 0) {
        in_oneof_both.insert(a);
        x2oneof[a].insert(static_cast<int>(i));
      }
}

// Copies only index and name; the other fields keep their defaults. Position 0 is a blank entry,
// which keeps positions aligned with actions.
void create_actions_p() {
  if (actions_p_created) return;
  actions_p_created = true;
  // Built in one pass: copying a prototype into each slot first would walk
  // the whole array twice.
  actions_p.clear();
  actions_p.reserve(actions.size());
  if (!actions.empty()) actions_p.emplace_back();
  for (size_t i = 1; i < actions.size(); ++i) {
    // The action is fetched four steps ahead and its name text two, because the text's address can
    // be read only from the action itself.
    if (i + 4 < actions.size()) {
      prefetch_act(actions[i + 4]);
      __builtin_prefetch(actions[i + 2].name.data());
    }
    Act& copy = actions_p.emplace_back();
    copy.index = actions[i].index;
    copy.name = actions[i].name;
  }
}

// Leaves oneof, unknown and natoms as they are. dir_oneof is reset because it points into oneof.
void resetAtomIndexes() {
  initAtomsDB(0);
  whens.clear();
  active_pred_n = all_end_pred_n = cont_dummy_pred_n = 0;
  unknown_relevant.clear();
  static_oneof_atoms.clear();
  is_dynamic.clear();
  all_unknown.clear();
  no_oneof.clear();
  in_oneof_both.clear();
  x2oneof.clear();
  oneof_set = false;
  dir_oneof = nullptr;
  actions_p.clear();
  observations_p.clear();
  actions_p_created = false;
}

void print_actions() {
  if (options.trace.verbose <= 19) return;
  std::ostream& out = std::cout;
  out << "Actions:" << actions.size() << "\n";
  out << "==================================\n";
  for (size_t i = 1; i < actions.size(); ++i) actions[i].dump(out);
  out << "==================================\n";
  out << "===========\n";
  out << "Reverse for atoms\n";
  auto print_actions_of = [&](const std::vector<IndexList>& index, unsigned x) {
    if (x < index.size())
      for (unsigned a : index[x]) out << a << " ";
    out << "\n";
  };
  // Prints each rule number with its action in brackets: 7(3) is rule 7, held by action 3.
  auto print_whens_of = [&](int l, bool effects) {
    for (unsigned w : effects ? whenEffLit(l) : whenReqLit(l)) out << w << "(" << whenAt(w).father << ") ";
    out << "\n";
  };
  for (unsigned x = 1; x <= natoms; ++x) {
    const int l = static_cast<int>(x);
    out << " " << atoms[x] << "(" << x << "): \n";
    out << "requiered by: ";
    print_actions_of(actionReqPosAtom, x);
    out << "modified  by: ";
    print_actions_of(actionAddAtom, x);
    out << "modi by when: ";
    print_whens_of(l, true);
    out << "req  by when: ";
    print_whens_of(l, false);
    out << "\n";
    out << "-" << atoms[x] << "(" << x << "): \n";
    out << "requiered by: ";
    print_actions_of(actionReqNegAtom, x);
    out << "modified  by: ";
    print_actions_of(actionDelAtom, x);
    out << "modi by when: ";
    print_whens_of(-l, true);
    out << "req  by when: ";
    print_whens_of(-l, false);
    out << "-----------\n";
  }
  out << "===========\n";
}
