// The goal: its literals and clauses in the instance numbering. What no
// action reaches is settled here (a negative literal holds for good, a
// positive one makes the goal unreachable, see goal_never_holds). A
// disjunctive goal adds one atom per clause and an end action that sets
// them, and the dummy atom to every precondition: a pass over all actions.
#include <iostream>
#include <set>
#include <string>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/formula_atoms.h"
#include "logic/clauses.h"
#include "model/instance_db.h"
#include "model/instance_db_internal.h"
#include "model/literal_text.h"
#include "pddl/parse_tree.h"
#include "pddl/queries.h"

namespace instance_build {

namespace {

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

}  // namespace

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

}  // namespace instance_build
