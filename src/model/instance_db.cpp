#include "model/instance_db.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "logic/clauses.h"
#include "model/literal_text.h"
#include "model/operator_instances.h"
#include "pddl/input_checks.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

InstanceTables instance_tables;
const std::string dummy_pred = "FOO";

namespace {

auto& built_conflicts = instance_tables.built_conflicts;
auto& conflicts_checked = instance_tables.conflicts_checked;

// On contingent problems the precondition of a ground action also guards
// each of its effects, all made conditional; effects whose condition then
// contradicts itself can never fire and are dropped.
void guard_effects_by_precondition(Act& a) {
  if (!(options.contingent.enabled || observation_detected) || options.tags.width_only) return;
  if (a.prec.empty()) return;

  When unconditional;
  unconditional.eff = std::move(a.eff);
  a.eff.clear();
  if (!unconditional.eff.empty()) a.addWhen(std::move(unconditional));

  Conds fresh;
  for (When& w : a.conds) {
    w.prec.insert(a.prec.begin(), a.prec.end());
    bool contradictory = false;
    for (int c : w.prec)
      if (c > 0) break;
      else if (w.prec.count(-c)) {
        contradictory = true;
        break;
      }
    if (!contradictory) fresh.addWhen(std::move(w), -1);
  }
  a.conds = std::move(fresh);
}

void note_conflicts(const Act& a) {
  for (int p : conflicting_atoms(a)) built_conflicts.push_back({a.index, p});
}

int abs_lit(int l) { return l < 0 ? -l : l; }

// "(AT ROBOT ROOM1)" -> "AT_ROBOT_ROOM1", into `name`.
void instance_atom_name(int a, std::string& name) {
  KOVRIN_CHECK(a >= 1 && a <= numberAtoms);
  name.clear();
  KOVRIN_CHECK(appendAtomWord(a, name));
}

// Atoms looked up for the first time by a query get numbers beyond the
// current end of r2a; they have no instance number.
void cover_atom_numbers() {
  if (numberAtoms >= 0 && r2a.size() < static_cast<size_t>(numberAtoms) + 1) r2a.resize(numberAtoms + 1);
}

// Maps literals into the instance numbering; a literal without an instance
// number has been reported by trans_and_add and ends the run.
void translate(const std::set<int>& src, std::set<int>& dst, bool print) {
  trans_and_add(src, r2a, dst, print);
  if (dst.count(0)) end_run(ExitStatus::usage);
}

// The same, emptying `src`. The instance numbering keeps the order of the
// grounding numbering (numbers are handed out in ascending atom order, and
// an atom without one stops the run), so the tree is renumbered in place,
// which keeps it ordered, and takes the few literals of `dst` in.
void translate_consume(std::set<int>& src, std::set<int>& dst, bool print) {
  const size_t n = src.size();
  bool first = true;
  int last = 0;
  for (const int& l : src) {
    const int t = trans_lit(l, r2a, print);
    KOVRIN_CHECK(first || t > last);
    // The node's value is not a const object; the order stays valid.
    const_cast<int&>(l) = t;
    first = false;
    last = t;
  }
  if (print) std::cout << n;
  if (src.size() < dst.size()) src.swap(dst);
  src.insert(dst.begin(), dst.end());
  dst.swap(src);
  src.clear();
  if (dst.count(0)) end_run(ExitStatus::usage);
}

template <class Set>
bool complementary_pair(const Set& s) {
  for (int l : s)
    if (l > 0 && s.count(-l)) return true;
  return false;
}

bool has_zero(const LiteralSet& s) { return s.count(0) != 0; }

void add_atoms_of(const clauses& cs, std::set<int>& out) {
  for (const clause& c : cs)
    for (int l : c) out.insert(abs_lit(l));
}

void remove_tautologies(clauses& cs) {
  for (auto it = cs.begin(); it != cs.end();) {
    if (complementary_pair(*it))
      it = cs.erase(it);
    else
      ++it;
  }
}

// Atoms of every (unknown F) statement of a conjunctive initial situation.
void unknown_statement_atoms(formula_t* root, std::set<int>& out) {
  std::vector<formula_t*> todo;
  if (root) todo.push_back(root);
  while (!todo.empty()) {
    formula_t* f = todo.back();
    todo.pop_back();
    switch (f->type) {
      case F_AND:
        if (f->formula) todo.push_back(f->formula);
        break;
      case F_LIST:
        if (f->next) todo.push_back(f->next);
        if (f->formula) todo.push_back(f->formula);
        break;
      case F_UNKNOWN:
        formulaAtoms(f, nullptr, out);
        break;
      default:
        break;
    }
  }
}

bool applicable_action(const Act& a) {
  if (has_zero(a.prec) || has_zero(a.eff)) return false;
  for (const When& w : a.conds)
    if (has_zero(w.prec) || has_zero(w.eff)) return false;
  return !complementary_pair(a.prec) && !complementary_pair(a.eff);
}

const char* schema_name(int s) {
  if (s >= 0 && static_cast<size_t>(s) < _low_schemaName.size() && _low_schemaName[s]) return _low_schemaName[s];
  return _low_schemaTable[s]->name.c_str();
}

const char* object_name(int o) {
  if (o >= 1 && static_cast<size_t>(o) <= _low_objectName.size() && _low_objectName[o - 1])
    return _low_objectName[o - 1];
  return "";
}

// "(" schema and its arguments separated by blanks ")".
std::string operator_text(const grounded_schema_t& g) {
  std::string s = "(";
  s += schema_name(g.schema_);
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) {
    s += ' ';
    s += object_name(g.parameters_[i]);
  }
  return s + ")";
}

// A piece of an action name: a schema or object name, measured once.
struct NamePiece {
  const char* text = nullptr;
  size_t length = 0;
  bool blank = false;
};

NamePiece name_piece(const char* text) {
  const size_t length = std::strlen(text);
  return {text, length, std::memchr(text, ' ', length) != nullptr};
}

// The pieces joined by '_', blanks within them made '_' as well; sized once,
// as most names outgrow the inline buffer of a string.
std::string join_name(const NamePiece* pieces, size_t n) {
  size_t total = n - 1;
  bool blank = false;
  for (size_t i = 0; i < n; ++i) {
    total += pieces[i].length;
    blank = blank || pieces[i].blank;
  }
  std::string s;
  s.reserve(total);
  s.append(pieces[0].text, pieces[0].length);
  for (size_t i = 1; i < n; ++i) {
    s += '_';
    s.append(pieces[i].text, pieces[i].length);
  }
  if (blank)
    for (char& c : s)
      if (c == ' ') c = '_';
  return s;
}

// The schema and its arguments joined by '_', blanks within them as well.
std::string action_name(const grounded_schema_t& g) {
  NamePiece pieces[20];
  size_t n = 0;
  pieces[n++] = name_piece(schema_name(g.schema_));
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) pieces[n++] = name_piece(object_name(g.parameters_[i]));
  return join_name(pieces, n);
}

// action_name for the many operators of one pass: the pieces are measured
// once per schema and object.
class ActionNames {
 public:
  std::string operator()(const grounded_schema_t& g) {
    // Copies: a later lookup may grow the cache.
    NamePiece pieces[20];
    size_t n = 0;
    pieces[n++] = piece(schemas_, static_cast<size_t>(g.schema_), [&] { return schema_name(g.schema_); });
    for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) {
      const int o = g.parameters_[i];
      pieces[n++] = piece(objects_, static_cast<size_t>(o), [o] { return object_name(o); });
    }
    return join_name(pieces, n);
  }

 private:
  std::vector<NamePiece> schemas_, objects_;

  template <class Text>
  const NamePiece& piece(std::vector<NamePiece>& cache, size_t i, Text text) {
    if (i >= cache.size()) cache.resize(i + 1);
    NamePiece& p = cache[i];
    if (!p.text) p = name_piece(text());
    return p;
  }
};

// The clauses (not a or not b) for every two literals a, b of a one-of group,
// made in set order when the group holds atoms only.
ClauseList exclusion_clauses(const clause& g) {
  const std::vector<int> lits(g.begin(), g.end());
  const size_t n = lits.size();
  ClauseList out;
  // Room for the group itself, which the merge joins to this list.
  out.reserve(n * (n - 1) / 2 + 1, n * (n - 1) + n);
  for (size_t j = n; j-- > 1;)
    for (size_t i = j; i-- > 0;) {
      const int a = -lits[j], b = -lits[i];
      const int pair[2] = {std::min(a, b), std::max(a, b)};
      out.add_sorted(pair, pair + 2);
    }
  // Made in order when every literal is an atom; otherwise sorted here.
  if (!lits.empty() && lits.front() < 0) out.normalize();
  return out;
}

// Literals marked by atom and sign, entered into an ordered set at once.
class LiteralMarks {
 public:
  void add(int l) {
    std::vector<char>& mark = l < 0 ? neg_ : pos_;
    const size_t a = static_cast<size_t>(l < 0 ? -static_cast<long long>(l) : l);
    if (a >= mark.size()) mark.resize(std::max(a + 1, 2 * mark.size()), 0);
    mark[a] = 1;
  }
  void insert_into(std::set<int>& out) const {
    auto hint = out.begin();
    for (size_t a = neg_.size(); a-- > 1;)
      if (neg_[a]) hint = std::next(out.insert(hint, -static_cast<int>(a)));
    if (!pos_.empty() && pos_[0]) hint = std::next(out.insert(hint, 0));
    for (size_t a = 1; a < pos_.size(); ++a)
      if (pos_[a]) hint = std::next(out.insert(hint, static_cast<int>(a)));
  }

 private:
  std::vector<char> pos_, neg_;
};

// The literals of a list of clauses, marked by atom and sign and inserted in
// order: no tree walk per literal of millions of clauses.
void insert_literals(const ClauseList& cs, std::set<int>& out) {
  LiteralMarks marks;
  for (const ClauseView c : cs)
    for (int l : c) marks.add(l);
  marks.insert_into(out);
}

void report_unit_res(bool ok, bool& warned) {
  if (!ok && !warned) {
    std::cerr << "WARNING: the initial situation is contradictory" << std::endl;
    warned = true;
  }
}

void build_initial_situation(const std::vector<int>& reachable) {
  // Closed world: reachable atoms the initial situation does not mention are false.
  std::set<int> mentioned;
  if (initialSituation) formulaAtoms(initialSituation, nullptr, mentioned);
  std::set<int> T;
  // Both ascending: one merge pass. Ascending atoms give descending
  // literals: each goes in front.
  auto m = mentioned.begin();
  for (int a : reachable) {
    while (m != mentioned.end() && *m < a) ++m;
    if (m == mentioned.end() || *m != a) T.insert(T.begin(), -a);
  }

  clauses c_or, c_oneof;
  const formula_t* failed = nullptr;
  if (initialSituation) getCNF(initialSituation, c_or, c_oneof, T, true, &failed);
  if (failed) {
    std::cout.flush();
    const std::string place = initPlace();
    std::cerr << "ERROR: " << (place.empty() ? "" : place + ": ") << "the initial situation cannot hold: "
              << formulaText(failed) << (failed->type == F_ATOMIC ? " is false" : " has no member that can hold")
              << std::endl;
    end_run(ExitStatus::usage);
  }
  // An (unknown p) leaves p unconstrained, exactly as the clause (or p (not p)).
  std::set<int> unknown_stated;
  unknown_statement_atoms(initialSituation, unknown_stated);
  for (int a : unknown_stated) c_or.insert(clause{-a, a});
  cover_atom_numbers();

  if (options.input.oneof_as_or) {
    c_or.insert(c_oneof.begin(), c_oneof.end());
    c_oneof.clear();
  }

  std::set<int> u_all, u_real, u_tmp;
  add_atoms_of(c_oneof, u_tmp);
  add_atoms_of(c_or, u_tmp);
  for (int a : u_tmp)
    if (reachable_atoms.count(a)) u_all.insert(a);
  if (options.trace.verbose > 4) {
    std::cout << "Initial unknown vars: ";
    for (int a : u_all) std::cout << a << " ";
    std::cout << "\n";
  }

  remove_tautologies(c_oneof);
  remove_tautologies(c_or);

  u_tmp.clear();
  add_atoms_of(c_oneof, u_tmp);
  add_atoms_of(c_or, u_tmp);
  for (int a : u_tmp)
    if (reachable_atoms.count(a)) u_real.insert(a);
  std::set<int> u_simple;
  for (int a : u_all)
    if (!u_real.count(a)) u_simple.insert(a);

  bool warned = false;
  clauses res;
  report_unit_res(unit_res(c_or, res, T), warned);
  c_or.swap(res);
  const clauses c_orig = c_or;

  // Every one-of group adds itself and the negation of each pair of its
  // literals: a quadratic number of clauses, kept flat, made in runs that are
  // each in set order and merged.
  std::vector<ClauseList> runs(1);
  for (const clause& c : c_or) runs[0].add(c);
  c_or.clear();
  for (const clause& g : c_oneof) {
    runs.emplace_back();
    runs.back().add(g);
    runs.push_back(exclusion_clauses(g));
  }
  ClauseList all = merge_clause_lists(runs);
  ClauseList reduced;
  report_unit_res(unit_res_consume(all, reduced, T), warned);
  for (const ClauseView c : reduced) KOVRIN_CHECK(!c.count(0));

  // Instance numbering.
  const size_t R = reachable.size();
  atoms.assign(R + 6, std::string());
  r2a.reset(numberAtoms + 1);
  atoms[0] = "ERROR";
  natoms = 1;
  atoms[natoms] = "FALSE";
  true_literals.insert(-1);
  natoms = 2;
  atoms[natoms] = dummy_pred;
  dummy_pred_n = 2;
  true_literals.insert(2);
  // Instance numbers 3, 4, ... in atom order; `all_atoms` gets exactly
  // these when it starts empty.
  const bool fresh_numbers = all_atoms.empty();
  for (int a : reachable) {
    ++natoms;
    instance_atom_name(a, atoms[natoms]);
    r2a.set(a, static_cast<int>(natoms));
    all_atoms.insert(all_atoms.end(), static_cast<int>(natoms));
    if (options.trace.verbose > 4)
      std::cout << "for atom " << atoms[natoms] << ". old value = " << a << ". new value = " << natoms << "\n";
  }

  // Initial knowledge and uncertainty.
  std::cout << "Unknown atoms: ";
  translate(u_all, unknown, true);
  std::cout << "\n";
  std::cout << "Simply unknown atoms: ";
  translate(u_simple, simple_unknown, true);
  std::cout << "\n";

  known.reserve(all_atoms.size() - std::min(all_atoms.size(), unknown.size()));
  {
    // Both ascending: one merge pass.
    auto u = unknown.begin();
    auto keep = [&](int a) {
      while (u != unknown.end() && *u < a) ++u;
      if (u == unknown.end() || *u != a) known.push_back(a);
    };
    if (fresh_numbers)
      for (int a = 3; a <= static_cast<int>(natoms); ++a) keep(a);
    else
      for (int a : all_atoms) keep(a);
  }
  std::cout << "Known atoms: ";
  if (options.trace.verbose >= 5)
    for (int a : known) std::cout << atoms[a] << " ";
  else
    std::cout << known.size();
  std::cout << "\n";

  std::cout << "True literals (after unit resolution): ";
  translate_consume(T, true_literals, true);
  std::cout << "\n";

  int i = 0;
  for (const clause& c : c_oneof) {
    oneof.emplace_back();
    std::cout << "Oneof (" << i++ << "): ";
    translate(c, oneof.back(), true);
    std::cout << "\n";
  }
  i = 0;
  // Millions of "Or" lines for a large one-of group: they are gathered and
  // written in large pieces.
  std::string lines;
  auto write_lines = [&lines] {
    std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    lines.clear();
  };
  // The clauses are renumbered in place and the list becomes `disj`.
  for (size_t c = 0; c < reduced.size(); ++c) {
    int* const first = reduced.literals_begin(c);
    int* const last = reduced.literals_end(c);
    if (options.trace.verbose > 4) {
      std::cout << "Or (" << i << "): ";
      for (int* l = first; l != last; ++l) *l = trans_lit(*l, r2a, true);
      std::cout << (last - first) << "\n";
    } else {
      for (int* l = first; l != last; ++l) *l = trans_lit(*l, r2a, false);
      char line[64] = "Or (";
      char* at = std::to_chars(line + 4, line + 28, i).ptr;  // 20 digits at most
      std::memcpy(at, "): ", 3);
      at = std::to_chars(at + 3, at + 27, last - first).ptr;
      *at++ = '\n';
      lines.append(line, static_cast<size_t>(at - line));
      if (lines.size() >= (1u << 16)) write_lines();
    }
    // Most clauses are pairs: sorted in place without a library call.
    if (last - first == 2) {
      if (first[1] < first[0]) std::swap(first[0], first[1]);
    } else {
      std::sort(first, last);
    }
    ++i;
  }
  write_lines();
  if (disj.empty())
    disj.swap(reduced);
  else
    for (const ClauseView c : reduced) disj.add(c);
  reduced.release();
  std::cout << "\n---- end uncertainty: \n";

  for (const clause& c : c_orig) {
    std::set<int> t;
    translate(c, t, false);
    disj_orig.add(t);
  }

  insert_literals(disj, lit_unknown);
  for (const auto& c : oneof) lit_unknown.insert(c.begin(), c.end());
  insert_literals(disj_orig, disj_orig_lits);
  for (const auto& c : oneof) oneof_lits.insert(c.begin(), c.end());
}

// Names of the copies made for the disjuncts of a precondition: the action's
// name and "_DISJ" k, lengthened while the name is taken by another ground
// action or copy.
struct CopyNames {
  bool filled = false;
  std::unordered_set<std::string> taken;

  std::string make(const std::string& base, int k) {
    if (!filled) {
      for (const grounded_schema_t& gs : grounded_schema)
        if (!_low_schemaTable[gs.schema_]->prec_dnf) taken.insert(action_name(gs));
      filled = true;
    }
    const std::string suffix = "_DISJ" + std::to_string(k);
    std::string name = base + suffix;
    while (!taken.insert(name).second) name += suffix;
    return name;
  }
};

// One ground action (or observation) per disjunct of the precondition that
// can hold; copies that would require the same literals as an earlier one
// are left out. Every copy keeps `ground` = g.
void build_copies(size_t g, schema_t* schema, CopyNames& names, const AtomMarks& reachable,
                  const AtomMarks& static_positive, LiteralMarks& prec_literals) {
  const grounded_schema_t& gs = grounded_schema[g];
  const std::string base = action_name(gs);
  std::vector<LiteralSet> kept;
  ground2action[g] = -1;
  for (size_t k = 1; k <= schema->prec_disjuncts.size(); ++k) {
    Act a;
    a.index = actions.size();
    a.ground = g;
    a.cost = 1.0f;
    const bool done =
        operatorAtomsWhenMarked(schema, gs.parameters_, a, &r2a, reachable, &static_positive, static_cast<int>(k));
    const bool applicable = done && applicable_action(a) &&
                            std::find(kept.begin(), kept.end(), a.prec) == kept.end();
    if (options.trace.verbose > 19)
      std::cout << "Action (" << g << ") disjunct " << k << " \n"
                << operator_text(gs) << (applicable ? " active " : " inactive ") << "\n";
    if (!applicable) continue;
    kept.push_back(a.prec);
    a.name = names.make(base, static_cast<int>(k));
    if (!schema->is_observation) {
      a.is_observation = false;
      if (ground2action[g] < 0) ground2action[g] = static_cast<int>(a.index);
      guard_effects_by_precondition(a);
      note_conflicts(a);
      for (int l : a.prec) prec_literals.add(l);
      actions.push_back(std::move(a));
      action_disjunct.push_back(static_cast<int>(k));
    } else {
      a.is_observation = true;
      ground2action[g] = 0;
      if (options.trace.verbose > 19) std::cout << "Observation " << a.name << " saved\n";
      observations.push_back(std::move(a));
      observation_disjunct.push_back(static_cast<int>(k));
    }
  }
}

void build_actions(const std::vector<int>& reachable_list) {
  actions.emplace_back();
  actions.back().name = "NO ACTION";
  observations.emplace_back();
  observations.back().name = "NO OBSERVATION";
  ground2action.assign(grounded_schema.size(), 0);
  std::cout << "Reachable " << reachable_list.size() << "\n";

  action_disjunct.assign(1, 0);
  observation_disjunct.assign(1, 0);
  built_conflicts.clear();
  // Room for every instance up front: growing by doubling would hold two
  // copies of a large action list at once.
  // Without observation schemas every instance counts: no pass over them.
  const bool observing = std::any_of(_low_schemaTable.begin(), _low_schemaTable.end(),
                                     [](const schema_t* s) { return s && s->is_observation; });
  size_t instances = grounded_schema.size();
  if (observing) {
    instances = 0;
    for (const grounded_schema_t& gs : grounded_schema)
      if (!_low_schemaTable[gs.schema_]->is_observation) ++instances;
  }
  actions.reserve(actions.size() + instances);
  CopyNames copyNames;
  const AtomMarks reachable(reachable_list), static_positive(static_positive_atoms);
  // Entered into precs_literals at the end, not one tree insertion each.
  LiteralMarks prec_literals;
  OperatorWalks walks;
  ActionNames names;
  for (size_t g = 0; g < grounded_schema.size(); ++g) {
    const grounded_schema_t& gs = grounded_schema[g];
    KOVRIN_CHECK(gs.schema_ >= 0 && static_cast<size_t>(gs.schema_) < _low_schemaTable.size());
    schema_t* schema = _low_schemaTable[gs.schema_];
    if (schema->prec_dnf) {
      build_copies(g, schema, copyNames, reachable, static_positive, prec_literals);
      continue;
    }
    const size_t n = actions.size() - 1;
    // Built in its place; taken back when it is not an action.
    Act& a = actions.emplace_back();
    a.index = n + 1;
    a.ground = g;
    a.cost = 1.0f;
    const bool done =
        operatorAtomsWhenMarked(schema, gs.parameters_, a, &r2a, reachable, &static_positive, 0, &walks);
    const bool applicable = done && applicable_action(a);
    if (options.trace.verbose > 19)
      std::cout << "Action (" << g << ") \n"
                << operator_text(gs) << (applicable ? " active " : " inactive ") << "\n";
    if (!applicable) {
      ground2action[g] = -1;
      actions.pop_back();
      continue;
    }
    a.name = names(gs);
    if (!schema->is_observation) {
      a.is_observation = false;
      ground2action[g] = static_cast<int>(n + 1);
      guard_effects_by_precondition(a);
      note_conflicts(a);
      for (int l : a.prec) prec_literals.add(l);
      action_disjunct.push_back(0);
    } else {
      a.is_observation = true;
      if (options.trace.verbose > 19) std::cout << "Observation " << a.name << " saved\n";
      observations.push_back(std::move(a));
      actions.pop_back();
      observation_disjunct.push_back(0);
    }
  }
  prec_literals.insert_into(precs_literals);
  conflicts_checked = actions.size();
  std::cout << "GENERAL: number of actions = " << actions.size() - 1 << "\n";
}

// "(P A)" or "(not (P A))" for a literal of the grounding numbering.
std::string ground_literal_text(int l) {
  const iatom_t* e = atomByNumber(abs_lit(l));
  const std::string atom = e ? e->name : std::to_string(abs_lit(l));
  return l < 0 ? "(not " + atom + ")" : atom;
}

// Drops from the goal what holds for good and tells whether the rest may
// hold: an atom no action reaches is false in every state (the initial
// situation mentions every atom that is true in some initial state).
bool reachable_goal(std::set<int>& lits, clauses& g_or) {
  auto reached = [](int l) { return r2a[abs_lit(l)] != 0; };
  for (auto it = lits.begin(); it != lits.end();) {
    if (reached(*it)) {
      ++it;
    } else if (*it < 0) {
      it = lits.erase(it);
    } else {
      goal_never_holds = ground_literal_text(*it) + " is false initially and no action makes it true";
      return false;
    }
  }
  clauses kept;
  for (const clause& c : g_or) {
    clause left;
    bool holds = false;
    for (int l : c) {
      if (reached(l))
        left.insert(l);
      else if (l < 0)
        holds = true;
    }
    if (holds) continue;
    if (left.empty()) {
      std::string text = "(or";
      for (int l : c) text += " " + ground_literal_text(l);
      goal_never_holds = text + ") has no literal that any action or initial state makes true";
      return false;
    }
    kept.insert(std::move(left));
  }
  g_or.swap(kept);
  return true;
}

void build_goal() {
  if (options.trace.verbose > 4) std::cout << "Adding goal atoms not reachable\n";
  clauses g_or_ground, g_oneof;
  std::set<int> g_lits;
  const formula_t* failed = nullptr;
  if (goalSituation) getCNF(goalSituation, g_or_ground, g_oneof, g_lits, true, &failed);
  cover_atom_numbers();
  if (!g_oneof.empty()) {
    std::cout.flush();
    std::cerr << "FATAL ERROR: Oneof does not accepted in goal" << std::endl;
    end_run(ExitStatus::usage);
  }
  if (failed) {
    goal_never_holds = formulaText(failed) + (failed->type == F_ATOMIC ? " is false" : " cannot hold");
    return;
  }
  if (!reachable_goal(g_lits, g_or_ground)) return;

  clauses g_or;
  for (const clause& c : g_or_ground) {
    clause t;
    translate(c, t, false);
    g_or.insert(t);
  }
  translate(g_lits, goal_literals, false);

  if (g_or.empty()) return;
  for (Act& a : actions) a.prec.insert(dummy_pred_n);
  Act end;
  end.index = actions.size();
  end.ground = 0;
  end.name = "make_end_disj_goal";
  action_disjunct.push_back(0);
  end.prec.insert(dummy_pred_n);
  end.eff.insert(-dummy_pred_n);
  int n = 0;
  for (const clause& s : g_or) {
    atoms.emplace_back();
    ++natoms;
    const int e = static_cast<int>(natoms);
    atoms[natoms] = "end_" + std::to_string(n);
    goal_literals.insert(e);
    true_literals.insert(-e);
    if (options.trace.verbose > 9) std::cout << "atom " << atoms[natoms] << " for goal clause " << set2str(s) << "\n";
    for (int l : s) {
      When w;
      w.prec.insert(l);
      w.eff.insert(e);
      end.addWhen(w);
    }
    ++n;
  }
  actions.push_back(std::move(end));
}

}  // namespace

std::string original_action_name(size_t i) {
  KOVRIN_CHECK(i < actions.size());
  if (i >= action_disjunct.size() || action_disjunct[i] == 0) return actions[i].name;
  KOVRIN_CHECK(actions[i].ground < grounded_schema.size());
  return action_name(grounded_schema[actions[i].ground]);
}

std::vector<EffectConflict> action_conflicts() {
  // Later changes add the dummy atom to preconditions, which no condition
  // mentions, and append actions, which are looked at here.
  std::vector<EffectConflict> found;
  size_t from = 1;
  if (conflicts_checked <= actions.size()) {
    found = built_conflicts;
    from = std::max<size_t>(from, conflicts_checked);
  }
  for (size_t i = from; i < actions.size(); ++i)
    for (int p : conflicting_atoms(actions[i])) found.push_back({i, p});
  return found;
}

void initInstanceDB() {
  Phase phase("initInstanceDB()");
  {
    // Walked once: the tree's nodes lie scattered.
    const std::vector<int> reachable(reachable_atoms.begin(), reachable_atoms.end());
    build_initial_situation(reachable);
    build_actions(reachable);
  }
  build_goal();
  dir_actions = actions.data();
}
