// The PDDL text of actions and conditional effects, for any buffer with the
// append interface of std::string; `lit` appends the text of one literal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "model/planner.h"

namespace act_text {

template <class Out, size_t N>
inline void put(Out& o, const char (&text)[N]) {
  o.append(text, N - 1);
}

// The text of a conditional effect; `lit` appends one literal. Under
// `delete_free` (output without deletes) negative effects are left out.
template <class Out, class Lit>
void when_pddl(const When& w, Out& o, const Lit& lit, std::string_view ind, bool delete_free) {
  // Under delete-free output an effect that only deletes does nothing.
  bool active = w.used;
  if (delete_free) {
    bool has_positive = false;
    for (int l : w.eff)
      if (l > 0) {
        has_positive = true;
        break;
      }
    if (!has_positive) active = false;
  }

  o.append(ind);
  put(o, "; ");
  o.append(w.comment.str());
  o.push_back('\n');
  o.append(ind);
  if (!active) o.push_back(';');
  put(o, "(when ");
  if (w.prec.size() > 1) put(o, " (and ");
  if (w.prec.empty()) put(o, " <PREC EMPTY>");
  for (int l : w.prec) {
    lit(o, l);
    o.push_back(' ');
  }
  if (w.prec.size() > 1) o.push_back(')');
  o.push_back('\n');

  o.append(ind);
  put(o, "  ");
  if (!active) o.push_back(';');
  if (w.eff.empty()) put(o, " <EFF EMPTY>");
  if (w.eff.size() > 1) put(o, " (and ");
  for (int l : w.eff) {
    if (delete_free && l < 0) continue;
    lit(o, l);
    o.push_back(' ');
  }
  if (w.eff.size() > 1) o.push_back(')');
  put(o, ")\n\n");
}

// `always_true()` gives a literal that holds in every state (K not FALSE),
// asked for only when an observation needs it.
template <class Out, class Lit, class AlwaysTrue>
void act_pddl(const Act& a, Out& o, const Lit& lit, unsigned ind, bool nondet, bool determ, bool delete_free,
              const AlwaysTrue& always_true) {
  size_t n_effects = a.eff.size();
  for (const When& w : a.conds)
    if (w.used) ++n_effects;
  if (n_effects == 0 && a.branch_eff.empty()) return;

  o.append(ind, ' ');
  if (a.is_observation && nondet)
    put(o, "(:observation ");
  else
    put(o, "(:action ");
  o.append(a.name);
  o.push_back('\n');

  if (!a.prec.empty()) {
    o.append(ind + 2, ' ');
    put(o, ":precondition ");
    if (a.prec.size() > 1) put(o, " (and ");
    o.push_back('\n');
    for (int l : a.prec) {
      o.append(ind + 4, ' ');
      lit(o, l);
      o.push_back('\n');
    }
    if (a.prec.size() > 1) {
      o.append(ind + 2, ' ');
      put(o, ")\n");
    }
  }

  o.append(ind + 2, ' ');
  put(o, ":effect ");
  if (a.is_observation && !determ) {
    // An observation without deterministic effects gets a harmless effect
    // that holds in every state.
    o.append(ind + 2, ' ');
    lit(o, always_true());
    o.push_back('\n');
  } else {
    const bool wrap = a.eff.size() + a.conds.size() > 1;
    if (wrap) put(o, " (and ");
    o.push_back('\n');
    for (int l : a.eff) {
      if (delete_free && l < 0) continue;
      o.append(ind + 4, ' ');
      lit(o, l);
      o.push_back('\n');
    }
    const std::string inner(ind + 4, ' ');
    for (const When& w : a.conds) when_pddl(w, o, lit, inner, delete_free);
    if (wrap) {
      o.append(ind + 2, ' ');
      put(o, ")\n");
    }
  }

  if (!delete_free && a.is_observation && nondet) {
    KOVRIN_CHECK(a.branch_eff.size() >= 2);
    o.append(ind + 2, ' ');
    put(o, ":branches (or \n");
    const std::string inner(ind + 6, ' ');
    for (const auto& branch : a.branch_eff) {
      o.append(ind + 4, ' ');
      put(o, "(and \n");
      for (int l : branch.first) {
        o.append(ind + 6, ' ');
        lit(o, l);
        o.push_back('\n');
      }
      for (const When& w : branch.second) when_pddl(w, o, lit, inner, delete_free);
      o.append(ind + 4, ' ');
      put(o, ")\n");
    }
    o.append(ind + 2, ' ');
    put(o, ")\n");
  }

  o.append(ind, ' ');
  put(o, ")\n");
}

}  // namespace act_text
