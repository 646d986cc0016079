// The initial situation: the instance numbering of the reachable atoms
// (3, 4, ... in atom order), the known and unknown atoms, the literals true
// after unit resolution, the one-of groups, and the clauses of the
// uncertainty (disj, disj_orig). A one-of group of n literals adds its
// n(n-1)/2 exclusion clauses: kept flat in a ClauseList, made in runs in set
// order and merged, renumbered in place; the "Or" lines are written in
// large pieces.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/formula_atoms.h"
#include "grounding/reachability.h"
#include "logic/clause_list.h"
#include "logic/clauses.h"
#include "model/instance_db.h"
#include "model/instance_db_internal.h"
#include "pddl/input_checks.h"
#include "pddl/parse_tree.h"
#include "pddl/queries.h"

namespace instance_build {

namespace {

// "(AT ROBOT ROOM1)" -> "AT_ROBOT_ROOM1", into `name`.
void instance_atom_name(int a, std::string& name) {
  KOVRIN_CHECK(a >= 1 && a <= numberAtoms);
  name.clear();
  KOVRIN_CHECK(appendAtomWord(a, name));
}

// translate, emptying `src`. The instance numbering keeps the order of the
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

}  // namespace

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

}  // namespace instance_build
