/*
 * Evaluates and steps fully known states of a ground model, and enumerates the initial states it
 * allows with a SAT solver. A literal is a signed atom number and indexes a state directly, so
 * atoms start at 1. Initial states travel as literals over the open atoms, those whose entry in
 * m.initial is 0, and initial_concrete widens them to full states. The sampler's memory is its
 * solver: after an answer, next adds a clause that bars it, so clauses accumulate until no state
 * is left.
 */
#include "concrete_states.h"

#include <cadical.hpp>

#include <random>
#include <sstream>
#include <unordered_map>

bool holds(const ConcreteState& s, int l) { return l > 0 ? s[static_cast<size_t>(l)] : !s[static_cast<size_t>(-l)]; }

bool holds_all(const ConcreteState& s, const std::vector<int>& literals) {
  for (int l : literals)
    if (!holds(s, l)) return false;
  return true;
}

bool goal_holds(const GroundModel& m, const ConcreteState& s) {
  // An empty goal clause fails the goal, since no literal can satisfy it, while an empty m.goal
  // passes.
  if (!m.goal_never_holds.empty() || !holds_all(s, m.goal)) return false;
  for (const auto& c : m.goal_clauses) {
    bool any = false;
    for (int l : c) any = any || holds(s, l);
    if (!any) return false;
  }
  return true;
}

ConcreteState progress(const GroundAction& a, const ConcreteState& s) {
  ConcreteState next = s;
  std::vector<int> adds;
  // Deletes are written at once and adds are held back until every effect is in. With eff {3} and
  // a firing conditional effect {-3}, next[3] is cleared first and set last, so atom 3 ends true.
  auto effect = [&](const std::vector<int>& eff) {
    for (int e : eff)
      if (e < 0)
        next[static_cast<size_t>(-e)] = 0;
      else
        adds.push_back(e);
  };
  effect(a.eff);
  for (const GroundEffect& w : a.conds)
    if (holds_all(s, w.cond)) effect(w.eff);
  for (int e : adds) next[static_cast<size_t>(e)] = 1;
  return next;
}

ConcreteState initial_concrete(const GroundModel& m, const std::vector<int>& open_literals) {
  ConcreteState s(m.initial.size(), 0);
  for (size_t a = 1; a < m.initial.size(); ++a) s[a] = m.initial[a] > 0;
  for (int l : open_literals) s[static_cast<size_t>(l < 0 ? -l : l)] = l > 0;
  return s;
}

struct InitialStateSampler::Impl {
  CaDiCaL::Solver solver;
  std::vector<int> open;  // open atoms; solver variable i + 1 is open[i]
  std::unordered_map<int, int> var_of;
  bool done = false;

  explicit Impl(const GroundModel& m, uint64_t seed) {
    solver.set("quiet", 1);  // standard output is the caller's
    for (size_t a = 1; a < m.initial.size(); ++a)
      if (m.initial[a] == 0) {
        open.push_back(static_cast<int>(a));
        var_of[static_cast<int>(a)] = static_cast<int>(open.size());
      }
    for (const auto& c : m.initial_clauses) {
      bool satisfied = false;
      std::vector<int> lits;
      // Known atoms are folded away, so the solver sees open atoms alone. If atom 2 is known true
      // and open atom 5 has variable 1, the clause {-2, 5} becomes the unit clause 1.
      for (int l : c) {
        const int a = l < 0 ? -l : l;
        const int init = m.initial[static_cast<size_t>(a)];
        if (init != 0) {
          satisfied = satisfied || ((l > 0) == (init > 0));
          continue;
        }
        lits.push_back(l > 0 ? var_of[a] : -var_of[a]);
      }
      if (satisfied) continue;
      for (int l : lits) solver.add(l);
      solver.add(0);  // an empty clause: no initial state at all
    }
    // A phase is only the value the solver tries first, so the clauses can still force the other
    // one; seed 0 keeps the solver's defaults.
    if (seed) {
      std::mt19937_64 rng(seed);
      for (size_t i = 0; i < open.size(); ++i) solver.phase((rng() & 1) ? static_cast<int>(i + 1) : -static_cast<int>(i + 1));
    }
  }

  // Asks that at least one open atom differ: with atoms 4 and 7 as variables 1 and 2, state {4,
  // -7} adds the clause -1 2.
  void block(const std::vector<int>& state) {
    for (int l : state) {
      const auto it = var_of.find(l < 0 ? -l : l);
      if (it != var_of.end()) solver.add(l > 0 ? -it->second : it->second);
    }
    solver.add(0);
  }
};

InitialStateSampler::InitialStateSampler(const GroundModel& m, uint64_t seed) : impl_(new Impl(m, seed)) {}
InitialStateSampler::~InitialStateSampler() = default;

bool InitialStateSampler::next(std::vector<int>& state) {
  if (impl_->done) return false;
  if (impl_->solver.solve() != 10) {
    impl_->done = true;
    return false;
  }
  state.clear();
  // The values are read before block runs, because adding a clause discards the model.
  for (size_t i = 0; i < impl_->open.size(); ++i)
    state.push_back(impl_->solver.val(static_cast<int>(i + 1)) > 0 ? impl_->open[i] : -impl_->open[i]);
  if (state.empty()) impl_->done = true;  // the one state there is
  else impl_->block(state);
  return true;
}

void InitialStateSampler::exclude(const std::vector<int>& state) {
  if (state.empty()) impl_->done = true;
  else if (!impl_->done) impl_->block(state);
}

std::string parse_initial_state(const GroundModel& m, const std::string& text, std::vector<int>& open_literals) {
  std::unordered_map<std::string, int> by_name;
  // Both sides are upper-cased and their blanks collapsed, so "(at   a b)" finds the atom written
  // "(AT A B)".
  for (size_t a = 1; a < m.initial.size(); ++a) {
    std::istringstream in(upper_case(m.atom_text[a]));
    std::string key;
    for (std::string w; in >> w;) key += (key.empty() ? "" : " ") + w;
    by_name[key] = static_cast<int>(a);
  }
  std::vector<char> named(m.initial.size(), 0);
  // Atoms are "(pred arg ...)" groups.
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] != '(') return "expected \"(\" at \"" + text.substr(i) + "\"";
    const size_t close = text.find(')', i);
    if (close == std::string::npos) return "no \")\" after \"" + text.substr(i) + "\"";
    std::istringstream in(upper_case(text.substr(i, close - i + 1)));
    std::string key;
    for (std::string w; in >> w;) key += (key.empty() ? "" : " ") + w;
    const auto it = by_name.find(key);
    if (it == by_name.end()) return text.substr(i, close - i + 1) + " is no atom of the problem";
    const int a = it->second;
    if (m.initial[static_cast<size_t>(a)] < 0) return text.substr(i, close - i + 1) + " is false in every initial state";
    named[static_cast<size_t>(a)] = 1;
    i = close + 1;
  }
  // The output is cleared only now, so on an error the caller's list is unchanged.
  open_literals.clear();
  for (size_t a = 1; a < m.initial.size(); ++a)
    if (m.initial[a] == 0) open_literals.push_back(named[a] ? static_cast<int>(a) : -static_cast<int>(a));
  return {};
}

bool allowed(const GroundModel& m, const std::vector<int>& open_literals) {
  const ConcreteState s = initial_concrete(m, open_literals);
  for (const auto& c : m.initial_clauses) {
    bool any = false;
    for (int l : c) any = any || holds(s, l);
    if (!any) return false;
  }
  return true;
}
