/*
 * Turns a run of actions into clauses as it goes: cur_ gives each atom's present solver literal,
 * apply replaces those a step changes, and the questions are put to the solver as assumptions,
 * which last for one solve. A precondition has to be asked about before apply, which overwrites
 * cur_. A model lasts only until the next clause is added, so answers are read first. The buffers
 * are shared members: clause leaves scratch_ and buf_ alone, but condition, update and the
 * questions overwrite scratch_.
 */
#include "execution_encoder.h"

#include <algorithm>

// The state after each step maps every atom to a solver literal over the
// open initial atoms; variable 1 is the constant true, so known values need
// no clauses and only atoms a step may change get new variables.
Encoder::Encoder(const GroundModel& m) : model_(m) {
  const size_t n = m.initial.size();
  cur_.assign(n, -kTrue);
  add_of_.resize(n);
  del_of_.resize(n);
  solver_.set("quiet", 1);  // standard output is the caller's
  solver_.add(kTrue);
  solver_.add(0);
  for (size_t a = 1; a < n; ++a) {
    if (m.initial[a] > 0) {
      cur_[a] = kTrue;
    } else if (m.initial[a] == 0) {
      cur_[a] = fresh();
      open_.emplace_back(static_cast<int>(a), cur_[a]);
    }
  }
  solver_.reserve(vars_);
  for (const auto& c : m.initial_clauses) {
    buf_.clear();
    for (int l : c) buf_.push_back(value(l));
    clause(buf_);
  }
}

int Encoder::solve() {
  if (guard_) solver_.assume(guard_);
  return solver_.solve();
}

std::vector<int> Encoder::model_state() {
  std::vector<int> s;
  s.reserve(open_.size());
  for (auto [atom, var] : open_) s.push_back(solver_.val(var) > 0 ? atom : -atom);
  return s;
}

int Encoder::failing_precondition(const std::vector<int>& prec) {
  std::vector<int>& q = buf_;
  q.clear();
  int always_false = 0;
  for (int p : prec) {
    const int v = value(p);
    if (v == -kTrue) always_false = p;
    if (v != kTrue && v != -kTrue) q.push_back(v);
  }
  // A constantly false literal needs no question; the solve is there for its model, from which the
  // caller can take an example with model_state.
  if (always_false) {
    solve();
    return always_false;
  }
  if (q.empty()) return 0;
  // One open literal is simply assumed false. Several need a selector: for 5 and -7 with act 9,
  // the clause -9 -5 7 under the assumption 9 asks for a state where one of them fails.
  const int act = q.size() == 1 ? 0 : fresh();
  if (act) {
    scratch_.assign(1, -act);
    for (int v : q) scratch_.push_back(-v);
    clause(scratch_);
    solver_.assume(act);
  } else {
    solver_.assume(-q[0]);
  }
  if (solve() == kSat) {
    for (int p : prec)
      if (solver_.val(value(p)) < 0) return p;
  }
  // No state fails, so each literal becomes a unit fact under the guard, which spares later
  // questions the same work, and the selector is retired.
  for (int v : q) guarded_clause({v});
  if (act) clause({-act});
  return 0;
}

std::vector<int> Encoder::values(const std::vector<int>& problem_lits) const {
  std::vector<int> v;
  v.reserve(problem_lits.size());
  for (int l : problem_lits) v.push_back(value(l));
  return v;
}

bool Encoder::some_false(const std::vector<int>& lits) {
  scratch_.clear();
  bool constant_false = false;
  for (int v : lits) {
    if (v == -kTrue) constant_false = true;
    if (v != kTrue && v != -kTrue) scratch_.push_back(-v);
  }
  if (constant_false) return solve() == kSat;
  if (scratch_.empty()) return false;
  const int act = fresh();
  scratch_.push_back(-act);
  clause(scratch_);
  solver_.assume(act);
  return solve() == kSat;
}

// A constantly false literal folds to a clause with nothing but the negated guard, which rules out
// the whole branch, or at the root every state.
void Encoder::add_facts(const std::vector<int>& lits) {
  for (int v : lits)
    if (v != kTrue) guarded_clause({v});
}

void Encoder::apply(const GroundAction& a, int& add_delete_atom, std::vector<int>& add_delete_state) {
  cond_.clear();
  // All conditions are turned into literals before the first update, so they refer to the state
  // before the step; cond_ runs parallel to a.conds.
  for (const GroundEffect& w : a.conds) cond_.push_back(condition(w.cond));
  for (int e : a.eff) note_effect(e, kTrue);
  for (size_t i = 0; i < a.conds.size(); ++i)
    if (cond_[i] != -kTrue)
      for (int e : a.conds[i].eff) note_effect(e, cond_[i]);

  // This reads the add and delete lists, so it has to precede the loop that clears them. Clearing
  // also matters to note_effect, which takes empty lists to mean an atom not yet touched.
  add_delete_atom = add_delete(add_delete_state);
  for (int x : touched_) {
    update(x);
    add_of_[x].clear();
    del_of_[x].clear();
  }
  touched_.clear();
}

std::vector<int> Encoder::failing_goal() {
  std::vector<int> q, flags;
  std::vector<size_t> clause_of_flag;
  std::vector<int> failed;
  for (int g : model_.goal) {
    const int v = value(g);
    if (v == -kTrue && failed.empty()) failed = {g};
    if (v != kTrue && v != -kTrue) q.push_back(v);
  }
  for (size_t c = 0; c < model_.goal_clauses.size(); ++c) {
    const auto& gc = model_.goal_clauses[c];
    bool holds = false;
    scratch_.clear();
    for (int l : gc) {
      const int v = value(l);
      holds = holds || v == kTrue;
      if (v != kTrue && v != -kTrue) scratch_.push_back(v);
    }
    if (holds) continue;
    if (scratch_.empty()) {
      if (failed.empty()) failed = gc;
      continue;
    }
    // One direction is enough, because the question only ever asks for some f to be true.
    const int f = fresh();  // f: every literal of the clause is false
    for (int v : scratch_) clause({-f, -v});
    flags.push_back(f);
    clause_of_flag.push_back(c);
  }
  if (!failed.empty()) {
    solve();
    return failed;
  }
  if (q.empty() && flags.empty()) return {};
  const int act = fresh();
  scratch_.assign(1, -act);
  for (int v : q) scratch_.push_back(-v);
  scratch_.insert(scratch_.end(), flags.begin(), flags.end());
  clause(scratch_);
  solver_.assume(act);
  std::vector<int> found;
  if (solve() == kSat) {
    for (int g : model_.goal)
      if (found.empty() && solver_.val(value(g)) < 0) found = {g};
    for (size_t i = 0; i < flags.size() && found.empty(); ++i)
      if (solver_.val(flags[i]) > 0) found = model_.goal_clauses[clause_of_flag[i]];
  }
  // The question's clause stays: its literal act is free, so it constrains
  // nothing later (and adding a clause now would drop the model).
  return found;
}

bool Encoder::enter_branch(int l) {
  const int v = value(l);
  if (v == -kTrue) return false;
  if (v != kTrue) solver_.assume(v);
  if (solve() != kSat) return false;
  branch_state_ = model_state();
  // The outcome was certain already, so the guard stays the parent's; closing guard() after such
  // an entry would close the parent too.
  if (v == kTrue) return true;
  // Assuming g alone brings in every outer guard: with g 12 inside guard 9, the clauses are -12 v
  // and -12 9. They are raw because they define g itself.
  const int g = fresh();  // g: the parent's guard and the outcome
  raw_clause({-g, v});
  if (guard_) raw_clause({-g, guard_});
  guard_ = g;
  return true;
}

void Encoder::raw_clause(const std::vector<int>& lits) {
  // The scan for a true literal comes first, since a literal once handed to the solver cannot be
  // withdrawn. If all literals fold away, the bare 0 is the empty clause and nothing is
  // satisfiable any more.
  for (int l : lits)
    if (l == kTrue) return;
  for (int l : lits)
    if (l != -kTrue) solver_.add(l);
  solver_.add(0);
}

void Encoder::clause(const std::vector<int>& lits) {
  if (!guard_) {
    raw_clause(lits);
    return;
  }
  for (int l : lits)
    if (l == kTrue) return;
  for (int l : lits)
    if (l != -kTrue) solver_.add(l);
  solver_.add(-guard_);
  solver_.add(0);
}

void Encoder::guarded_clause(std::initializer_list<int> lits) {
  clause_buf_.assign(lits);
  clause(clause_buf_);
}

// Guards entered inside this one imply it, so they become false as well. The parent's guard has to
// be restored before the next question; the root, 0, is not closed.
void Encoder::close_branch(int guard) {
  if (guard) raw_clause({-guard});
}

int Encoder::condition(const std::vector<int>& lits) {
  std::vector<int>& v = scratch_;
  v.clear();
  for (int l : lits) {
    const int x = value(l);
    if (x == -kTrue) return -kTrue;
    if (x != kTrue) v.push_back(x);
  }
  if (v.empty()) return kTrue;
  if (v.size() == 1) return v[0];
  // Both directions are needed, as update uses the literal in either sign. For 5 and -6 with c 9:
  // -9 5, then -9 -6, then -5 6 9.
  const int c = fresh();
  for (int x : v) clause({-c, x});
  for (int& x : v) x = -x;
  v.push_back(c);
  clause(v);
  return c;
}

void Encoder::note_effect(int e, int cond) {
  const int x = e < 0 ? -e : e;
  if (add_of_[x].empty() && del_of_[x].empty()) touched_.push_back(x);
  (e > 0 ? add_of_ : del_of_)[x].push_back(cond);
}

namespace {
bool has_true(const std::vector<int>& v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }
}  // namespace

int Encoder::add_delete(std::vector<int>& state) {
  std::vector<int>& flags = flags_;
  std::vector<int>& atoms = flag_atoms_;
  flags.clear();
  atoms.clear();
  for (int x : touched_) {
    if (add_of_[x].empty() || del_of_[x].empty()) continue;
    const int z = fresh();  // z: some add and some delete of x apply
    scratch_.assign(1, -z);
    scratch_.insert(scratch_.end(), add_of_[x].begin(), add_of_[x].end());
    clause(scratch_);
    scratch_.assign(1, -z);
    scratch_.insert(scratch_.end(), del_of_[x].begin(), del_of_[x].end());
    clause(scratch_);
    flags.push_back(z);
    atoms.push_back(x);
  }
  if (flags.empty()) return 0;
  const int act = fresh();
  scratch_.assign(1, -act);
  scratch_.insert(scratch_.end(), flags.begin(), flags.end());
  clause(scratch_);
  solver_.assume(act);
  int found = 0;
  if (solve() == kSat) {
    for (size_t i = 0; i < flags.size() && !found; ++i)
      if (solver_.val(flags[i]) > 0) found = atoms[i];
    state = model_state();
  }
  // Retires the question only after the flags and the state have been read from the model.
  clause({-act});
  return found;
}

void Encoder::update(int x) {
  const std::vector<int>& A = add_of_[x];
  const std::vector<int>& D = del_of_[x];
  const int old = cur_[x];
  if (has_true(A, kTrue)) {
    cur_[x] = kTrue;
    return;
  }
  const bool deleted = has_true(D, kTrue);
  if (deleted && A.empty()) {
    cur_[x] = -kTrue;
    return;
  }
  // With a certain delete the old value no longer counts, so the atom is true exactly when its one
  // add applies, and that literal is reused.
  if (deleted && A.size() == 1) {
    cur_[x] = A[0];
    return;
  }
  if (A.empty() && old == -kTrue) return;
  if (D.empty() && old == kTrue) return;
  // y equals "some add, or old and no delete". With A {5}, D {6}, old 3 and y 9, the clauses are
  // -5 9, then -3 9 6, then -9 5 3, then -9 5 -6.
  const int y = fresh();
  for (int a : A) clause({-a, y});
  if (!deleted) {
    scratch_.assign({-old, y});
    scratch_.insert(scratch_.end(), D.begin(), D.end());
    clause(scratch_);
  }
  // y -> some add, or the old value and no delete.
  scratch_.assign(1, -y);
  scratch_.insert(scratch_.end(), A.begin(), A.end());
  if (!deleted) {
    scratch_.push_back(old);
    clause(scratch_);
    for (int d : D) {
      scratch_.back() = -d;
      clause(scratch_);
    }
  } else {
    clause(scratch_);
  }
  cur_[x] = y;
}
