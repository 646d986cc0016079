/*
 * Turns a ground model and a list of states into one classical task in a fixed order: classify the
 * atoms, declare task atoms, then add actions, initial state and goal. The later steps all read
 * the kinds and offsets that the first two store in the CopyTask. Literals over static atoms are
 * decided while building and leave nothing in the task; the others become task atoms, one for all
 * states or one per state.
 */
#include "copy_task.h"

#include <stdexcept>

namespace {

using search::Atom;
using Kind = CopyTask::Kind;

// Literals are signed atom numbers: 7 asks for atom 7 to be true, -7 for it to be false. Zero has
// no sign, so it cannot name an atom.
size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -l : l); }

// Literal lists of one task rule or precondition, as the builder takes them.
struct Lits {
  std::vector<Atom> pos, neg;
  void clear() {
    pos.clear();
    neg.clear();
  }
  void add(Atom a, bool positive) { (positive ? pos : neg).push_back(a); }
};

class Builder {
 public:
  Builder(const GroundModel& m, const std::vector<FullState>& states) : m_(m), s_(states) {}

  CopyTask build() {
    if (s_.empty()) throw std::invalid_argument("build_copy_task: no state");
    for (const FullState& s : s_)
      if (s.size() != m_.atom_text.size()) throw std::invalid_argument("build_copy_task: a state of the wrong size");
    t_.states = s_.size();
    classify();
    declare_atoms();
    const bool goal_action = !m_.goal_clauses.empty();
    if (goal_action) done_ = b_.add_atom("(kovrin-goal-reached)");
    for (size_t i = 0; i < m_.actions.size(); ++i) add_action(static_cast<int>(i), goal_action);
    set_init();
    set_goal(goal_action);
    t_.task = std::move(b_).build();
    // Moving out of the members leaves the Builder spent, so build() is good for one call.
    return std::move(t_);
  }

 private:
  bool value(size_t c, int l) const {
    const bool v = s_[c][atom_of(l)] != 0;
    return l > 0 ? v : !v;
  }
  // With a single state this holds for each atom, so nothing is copied and the task has the plain
  // size of the problem.
  bool uniform(size_t x) const {
    for (size_t c = 1; c < s_.size(); ++c)
      if (s_[c][x] != s_[0][x]) return false;
    return true;
  }

  // Static, shared or copied, by the fixpoint the header describes.
  void classify() {
    const size_t n = m_.atom_text.size();
    const std::vector<char> changed = changing_atoms(m_);
    equal_.assign(n, 0);
    for (size_t x = 1; x < n; ++x) equal_[x] = uniform(x);
    // same[x]: x has one value in every copy along any plan. An atom that
    // differs makes every effect conditioned on it differ: a worklist over
    // the conditions that read each atom, linear in the model's size.
    std::vector<char> same = equal_;
    std::vector<const GroundEffect*> effects;
    // Effect indices grouped by the atom their condition reads. Counts go in one slot late and are
    // summed into offsets, so the readers of x lie from readers_begin[x] up to readers_begin[x +
    // 1]. If atoms 1 and 2, the only ones, occur in two conditions and one, the offsets are 0, 0,
    // 2, 3.
    std::vector<size_t> readers_begin(n + 1, 0), readers;
    for (const GroundAction& a : m_.actions)
      for (const GroundEffect& w : a.conds) {
        effects.push_back(&w);
        for (int l : w.cond) ++readers_begin[atom_of(l) + 1];
      }
    for (size_t x = 1; x <= n; ++x) readers_begin[x] += readers_begin[x - 1];
    readers.resize(readers_begin[n]);
    std::vector<size_t> fill(readers_begin.begin(), readers_begin.end() - 1);
    for (size_t i = 0; i < effects.size(); ++i)
      for (int l : effects[i]->cond) readers[fill[atom_of(l)]++] = i;
    std::vector<size_t> work;
    for (size_t x = 1; x < n; ++x)
      if (!same[x]) work.push_back(x);
    while (!work.empty()) {
      const size_t x = work.back();
      work.pop_back();
      for (size_t r = readers_begin[x]; r < readers_begin[x + 1]; ++r)
        for (int e : effects[readers[r]]->eff)
          if (same[atom_of(e)]) {
            // Clearing the flag before the push lets an atom enter the worklist at most once,
            // which bounds the loop.
            same[atom_of(e)] = 0;
            work.push_back(atom_of(e));
          }
    }
    t_.kind.assign(n, Kind::kStatic);
    t_.first.assign(n, 0);
    for (size_t x = 1; x < n; ++x) {
      // Tested before `same`, because a static atom may differ between states and still needs no
      // copies: value() reads it per state. The difference has already spread through the worklist
      // to the atoms it influences.
      if (!changed[x]) {
        ++t_.static_atoms;
        continue;
      }
      t_.kind[x] = same[x] ? Kind::kShared : Kind::kCopied;
      ++(same[x] ? t_.shared_atoms : t_.copied_atoms);
    }
    // The atoms read negated somewhere get a complement.
    t_.has_not.assign(n, 0);
    auto mark = [&](const std::vector<int>& lits) {
      for (int l : lits)
        if (l < 0 && t_.kind[atom_of(l)] != Kind::kStatic) t_.has_not[atom_of(l)] = 1;
    };
    for (const GroundAction& a : m_.actions) {
      mark(a.prec);
      for (const GroundEffect& w : a.conds) mark(w.cond);
    }
    mark(m_.goal);
    for (const std::vector<int>& c : m_.goal_clauses) mark(c);
  }

  // Atom x's task atoms, or its complement's, in the layout of its kind.
  Atom declare(size_t x, const std::string& name) {
    if (t_.kind[x] == Kind::kShared) return b_.add_atom(name);
    Atom first = 0;
    for (size_t c = 0; c < s_.size(); ++c) {
      // The copies have to be declared back to back, since CopyTask::atom() finds copy c at first
      // + c. With three states "(p a)" becomes "(p a)@0", "(p a)@1" and "(p a)@2".
      const Atom a = b_.add_atom(name + "@" + std::to_string(c));
      if (c == 0) first = a;
    }
    return first;
  }

  void declare_atoms() {
    const size_t n = m_.atom_text.size();
    t_.not_first.assign(n, 0);
    for (size_t x = 1; x < n; ++x) {
      if (t_.kind[x] == Kind::kStatic) continue;
      t_.first[x] = declare(x, m_.atom_text[x]);
      if (t_.has_not[x]) t_.not_first[x] = declare(x, "(not " + m_.atom_text[x] + ")");
    }
  }

  // Adds literal l of the problem in copy c to `out`; false when a static
  // literal is false there.
  bool literal(int l, size_t c, Lits& out) const {
    const size_t x = atom_of(l);
    if (t_.kind[x] == Kind::kStatic) return value(c, l);
    out.add(t_.atom(c, static_cast<int>(x)), l > 0);
    if (l < 0 && t_.has_not[x]) out.add(t_.not_atom(c, static_cast<int>(x)), true);
    return true;
  }

  // Whether a conjunction reads the same in every copy.
  bool same_everywhere(const std::vector<int>& lits) const {
    for (int l : lits) {
      const size_t x = atom_of(l);
      if (t_.kind[x] == Kind::kCopied) return false;
      // A static atom has no copies, yet a condition on it can be true in one state and false in
      // another.
      if (t_.kind[x] == Kind::kStatic && !equal_[x]) return false;
    }
    return true;
  }

  // The effect literals of `eff` in copy c (every copy when all), as adds
  // and deletes.
  void effects(const std::vector<int>& eff, size_t c, bool all, Lits& out) const {
    for (int e : eff) {
      const int x = static_cast<int>(atom_of(e));
      const bool shared = t_.kind[static_cast<size_t>(x)] == Kind::kShared;
      const bool complement = t_.has_not[static_cast<size_t>(x)] != 0;
      // A shared atom takes one pass, as atom() ignores the copy for it. A copied atom takes copy
      // c alone, or with `all` and three states k = 0, 1 and 2.
      for (size_t k = shared || !all ? c : 0; k < (shared || !all ? c + 1 : s_.size()); ++k) {
        out.add(t_.atom(k, x), e > 0);
        if (complement) out.add(t_.not_atom(k, x), e < 0);
      }
    }
  }

  void add_action(int i, bool goal_action) {
    const GroundAction& a = m_.actions[static_cast<size_t>(i)];
    if (a.eff.empty() && a.conds.empty()) return;
    Lits pre;
    const bool same_pre = same_everywhere(a.prec);
    // Nothing has reached the builder during this loop, so a static literal that is false in some
    // state can drop the whole action by a plain return.
    for (size_t c = 0; c < (same_pre ? 1 : s_.size()); ++c)
      for (int l : a.prec)
        if (!literal(l, c, pre)) return;  // never applicable
    if (goal_action) pre.neg.push_back(done_);
    b_.add_action(a.pddl, pre.pos, pre.neg);
    // Pushed right after add_action so that task action numbers and positions in action_of stay in
    // step; original_plan indexes by them.
    t_.action_of.push_back(i);

    Lits eff;
    effects(a.eff, 0, true, eff);
    if (!eff.pos.empty() || !eff.neg.empty()) b_.add_effect(eff.pos, eff.neg);
    Lits cond;
    for (const GroundEffect& w : a.conds) {
      const bool same = same_everywhere(w.cond);
      // A condition that reads the same everywhere gives one rule changing all copies; otherwise
      // each state gets a rule that changes its own copy only. Such a per-copy rule never touches
      // a shared atom, because classify() has already turned the effects of differing conditions
      // into copied atoms.
      for (size_t c = 0; c < (same ? 1 : s_.size()); ++c) {
        cond.clear();
        bool holds = true;
        for (int l : w.cond) holds = holds && literal(l, c, cond);
        if (!holds) continue;
        eff.clear();
        effects(w.eff, c, same, eff);
        b_.add_rule(cond.pos, cond.neg, eff.pos, eff.neg);
      }
    }
  }

  void set_init() {
    std::vector<Atom> init;
    for (size_t x = 1; x < m_.atom_text.size(); ++x) {
      if (t_.kind[x] == Kind::kStatic) continue;
      const size_t copies = t_.kind[x] == Kind::kShared ? 1 : s_.size();
      for (size_t c = 0; c < copies; ++c) {
        // A false atom with a complement must start with the complement true, or negated reads of
        // it would fail from the start.
        if (s_[c][x]) init.push_back(t_.atom(c, static_cast<int>(x)));
        else if (t_.has_not[x]) init.push_back(t_.not_atom(c, static_cast<int>(x)));
      }
    }
    b_.set_init(init);
  }

  void set_goal(bool goal_action) {
    Lits goal;
    bool possible = true;
    const bool same_goal = same_everywhere(m_.goal);
    for (size_t c = 0; c < (same_goal ? 1 : s_.size()); ++c)
      for (int l : m_.goal) possible = literal(l, c, goal) && possible;
    if (goal_action) {
      // One atom per clause and copy that no static literal already satisfies.
      struct Rule {
        Lits cond;
        Atom add;
      };
      std::vector<Rule> fire;
      for (size_t k = 0; k < m_.goal_clauses.size(); ++k) {
        const std::vector<int>& clause = m_.goal_clauses[k];
        const bool same = same_everywhere(clause);
        for (size_t c = 0; c < (same ? 1 : s_.size()); ++c) {
          bool satisfied = false;
          // A clause with a true static literal needs no atom in this copy. False static literals
          // only lose their rule below; if a clause has nothing else, its atom stays in the goal
          // with no rule to add it, so the goal is out of reach.
          for (int l : clause)
            if (t_.kind[atom_of(l)] == Kind::kStatic && value(c, l)) satisfied = true;
          if (satisfied) continue;
          const Atom g = b_.add_atom("(kovrin-goal-clause-" + std::to_string(k) + ")@" + std::to_string(c));
          goal.pos.push_back(g);
          for (int l : clause) {
            Rule r{{}, g};
            if (literal(l, c, r.cond)) fire.push_back(std::move(r));
          }
        }
      }
      // add_rule names no action, so the collected rules are added only after this action, to
      // which they belong.
      b_.add_action("(kovrin-reach-goal)", {}, {done_});
      t_.action_of.push_back(-1);
      b_.add_effect({done_}, {});
      for (const Rule& r : fire) b_.add_rule(r.cond.pos, r.cond.neg, {r.add}, {});
      goal.pos.push_back(done_);
    }
    // No action adds this atom and set_init leaves it out, so the task stays well formed while its
    // goal cannot be reached.
    if (!possible) goal.pos.push_back(b_.add_atom("(kovrin-goal-false-in-a-state)"));
    b_.set_goal(goal.pos, goal.neg);
  }

  const GroundModel& m_;
  const std::vector<FullState>& s_;
  search::TaskBuilder b_;
  CopyTask t_;
  std::vector<char> equal_;  // per atom: one initial value in every state
  Atom done_ = 0;
};

}  // namespace

FullState full_state(const GroundModel& m, const InitialState& open) {
  FullState s(m.atom_text.size(), 0);
  // An initial value that is not positive starts as false; the literals in `open` then overwrite
  // the atoms they name, and numbers beyond the table are skipped.
  for (size_t x = 1; x < s.size(); ++x) s[x] = m.initial[x] > 0;
  for (int l : open)
    if (atom_of(l) < s.size()) s[atom_of(l)] = l > 0;
  return s;
}

CopyTask build_copy_task(const GroundModel& m, const std::vector<FullState>& states) {
  return Builder(m, states).build();
}

std::vector<int> original_plan(const CopyTask& t, std::span<const uint32_t> plan) {
  std::vector<int> out;
  for (uint32_t a : plan)
    if (t.action_of[a] >= 0) out.push_back(t.action_of[a]);
  return out;
}
