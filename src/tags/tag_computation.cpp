#include "tags/tag_computation.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "model/observable_atoms.h"
#include "grounding/atom_table.h"
#include "knowledge/knowledge_atoms.h"
#include "logic/cartesian.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/literal_text.h"
#include "tags/disjunctions.h"
#include "tags/relevance.h"

namespace t0c {

const std::set<int> emptytag;
TagState tag_state;

namespace {

auto& tags_done = tag_state.tags_done;
const std::set<std::set<int>> kNoTags;

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

[[noreturn]] void stop(const char* message) {
  std::cout.flush();
  std::cerr << "kovrin: " << message << std::endl;
  end_run(ExitStatus::usage);
}

// Whether a and b hold complementary literals (both sorted).
bool clash(const std::set<int>& a, const std::set<int>& b) {
  const std::set<int>& small = a.size() <= b.size() ? a : b;
  const std::set<int>& big = a.size() <= b.size() ? b : a;
  for (int x : small)
    if (big.count(-x)) return true;
  return false;
}

// A tag of several literals on a literal of a used conditional effect stops
// the translation later for sure; unless the run ends after the tags (-cw),
// stop before the propagation spends its time on it.
void check_new_tag(int l, const std::set<int>& t) {
  if (t.size() <= 1 || options.tags.width_only) return;
  const IndexList& req = whenReqLit(l);
  const unsigned w = !req.empty() ? *req.begin() : (whenEffLit(l).empty() ? 0 : *whenEffLit(l).begin());
  if (w != 0) long_tag_on_rule(actions[whenAt(w).father].name, t);
}

bool acceptable_union(const std::set<int>& u) {
  return !u.empty() && u.size() <= static_cast<size_t>(options.tags.max_size) && consistent(u);
}

// Enters the (literal, tag) seeds into ntags in ascending order, once each:
// grouped by literal with a counting pass, each group's tags sorted alone,
// which is cheaper than sorting all the pairs.
void enter_seeds(const std::vector<std::pair<int, int>>& seeds) {
  if (seeds.empty()) return;
  int lo = seeds[0].first, hi = seeds[0].first;
  for (const auto& [l, t] : seeds) {
    lo = std::min(lo, l);
    hi = std::max(hi, l);
  }
  const size_t span = static_cast<size_t>(static_cast<long long>(hi) - lo) + 1;
  std::vector<uint32_t> start(span + 1, 0);
  for (const auto& [l, t] : seeds) ++start[static_cast<size_t>(l - lo) + 1];
  for (size_t k = 0; k < span; ++k) start[k + 1] += start[k];
  std::vector<int> by_literal(seeds.size());
  {
    std::vector<uint32_t> at(start.begin(), start.end() - 1);
    for (const auto& [l, t] : seeds) by_literal[at[static_cast<size_t>(l - lo)]++] = t;
  }
  for (size_t k = 0; k < span; ++k) {
    if (start[k] == start[k + 1]) continue;
    const auto first = by_literal.begin() + start[k], last = by_literal.begin() + start[k + 1];
    std::sort(first, last);
    std::set<std::set<int>>& ts = ntags[lo + static_cast<int>(k)];
    // Tags of one literal ascend, as do the sets {t} that hold them.
    for (auto it = first; it != last; ++it)
      if (it == first || *it != it[-1]) ts.emplace_hint(ts.end(), std::set<int>{*it});
  }
}

void seed_by_relevance() {
  calc_relevant();
  calc_relevant_obs();
  if (options.tags.width_only) {
    calc_new_width();
    end_run(ExitStatus::done);
  }
  setup_I_disjunctions();
  all_tags.clear();
  for (const clause& d : disjunctions) all_tags.insert(d.begin(), d.end());
  std::cout << "All tags: ";
  std::string text;
  for (int t : all_tags) append_lit_text(text, t);
  std::cout << text << "\n";

  precs_and_goals = goal_literals;
  precs_and_goals.insert(precs_literals.begin(), precs_literals.end());
  // Many goals and preconditions share relevant literals and tags: each
  // (literal, tag) pair is decided once, and a relevance set shared by
  // several of them (one per component) is walked once per tag.
  std::unordered_map<int, LitSet> decided;  // by tag: the literals decided
  std::unordered_map<const LitSet*, LitSet> walked;  // by relevance set: the tags walked
  // Unless each new tag is traced, the tags are entered at the end, sorted:
  // one table lookup per literal instead of one per tag.
  std::vector<std::pair<int, int>> seeds;  // (literal, tag)
  const auto seed = [&](int r, int t) {
    if (options.trace.verbose > 4)
      add_simple_tag(r, t);
    else
      seeds.emplace_back(r, t);
  };
  for (int p : precs_and_goals) {
    const LitSet& relevant_to_p = rev_rel(p);
    LitSet& walked_tags = walked[&relevant_to_p];
    for (int t : tags_in_merge(p)) {
      if (!walked_tags.insert(t)) continue;
      LitSet& seen = decided[t];
      const auto decide = [&](int r) {
        if (is_relevant_star(t, r)) seed(r, t);
      };
      if (options.trace.verbose > 4) {  // each new tag is traced: in ascending order
        relevant_to_p.for_each([&](int r) {
          if (seen.insert(r)) decide(r);
          return true;
        });
      } else {
        // Word by word where both sets are dense. Whether the walk builds
        // the extended relevance of t (and traces it) does not depend on
        // the order of the new literals.
        seen.add_all(relevant_to_p, decide);
      }
    }
  }
  const std::vector<int> tags_in_order(all_tags.begin(), all_tags.end());
  for (int o : atoms_observable)
    for (int t : tags_in_order)
      if (is_relevant_star(t, o) || is_relevant_star(t, -o)) {
        seed(o, t);
        seed(-o, t);
      }
  enter_seeds(seeds);
  // The seeds are the result: moved, not copied.
  tags.swap(ntags);
  ntags.clear();
  init_tags.clear();
}

void seed_without_relevance() {
  if (options.contingent.enabled) {
    std::cout << "Don't use -nr option\n";
    end_run(ExitStatus::usage);
  }
  if (options.trace.verbose > 4) std::cout << "Starting simple calc_tag with...\n";
  for (int x : disj_orig_lits) add_simple_tag(x, x);
  for (int x : oneof_lits) add_simple_tag(x, x);
  for (int a : simple_unknown) {
    if (!whenReqLit(a).empty()) add_simple_tag(a, a);
    if (!whenReqLit(-a).empty()) add_simple_tag(-a, -a);
  }
  if (options.trace.verbose > 4) std::cout << "----- end of init tags ----\n";
  init_tags = ntags;
}

void seed_by_initial_states() {
  dnf_calculated = true;
  std::set<int> lits;
  calc_models(dnf, lits);
  if (options.trace.verbose > 19) std::cout << "Models of Init calculated. Tagging with them\n";
  for (const std::set<int>& m : dnf)
    for (int x : m) {
      check_new_tag(x, m);
      ntags[x].insert(m);
    }
  init_tags = ntags;
  for (const std::set<int>& m : dnf)
    for (int a : all_atoms)
      if (!m.count(-a)) {
        check_new_tag(a, m);
        ntags[a].insert(m);
      }
}

}  // namespace

const std::set<std::set<int>>& tags_of(int l) {
  auto it = tags.find(l);
  return it == tags.end() ? kNoTags : it->second;
}

void calc_tags() {
  if (tags_done) return;
  tags_done = true;
  Phase phase("calc_tags()");
  if (options.tags.initial_models) {
    seed_by_initial_states();
  } else {
    if (!options.tags.initial_disjunctions_only)
      stop("option -f is not supported: tags need the initial disjunctions (default) or the initial states (-s0)");
    if (options.tags.relevance)
      seed_by_relevance();
    else
      seed_without_relevance();
  }
  if (!options.tags.initial_disjunctions_only || !options.tags.relevance) calc_tags_propagate();
  if (options.trace.verbose > 4) {
    std::cout << "=========================\n" << "tags calculated: \n";
    ptags(tags, atoms);
    std::cout << "=========================\n";
  }
}

void add_simple_tag(int lit, int tag) {
  if (!ntags[lit].insert(std::set<int>{tag}).second) return;
  if (options.trace.verbose > 4)
    std::cout << "Simple tag: " << name_l_old(lit) << "(" << lit << ") /" << name_l_old(tag) << "(" << tag
              << ")   \n";
}

void update_q(int l, const std::set<int>& tag, queue_tag_t& q, set_tag_t& waiting) {
  l_tag_t item{l, tag};
  if (waiting.count(item)) return;
  waiting.insert(item);
  q.push_back(std::move(item));
}

void do_clause_a(queue_tag_t& q, set_tag_t& waiting, const l_tag_t& item) {
  const IndexList effects = whenReqLit(item.l);
  for (unsigned wi : effects) {
    const When& w = whenAt(wi);
    if (!w.used) continue;
    std::set<std::set<std::set<int>>> members;
    for (int p : w.prec) {
      std::set<std::set<int>> member;
      auto it = ntags.find(p);
      if (it != ntags.end()) member = it->second;
      member.insert(emptytag);
      members.insert(std::move(member));
    }
    const std::set<std::set<std::set<int>>> combinations = cartesian(members);
    std::set<std::set<int>> survivors;
    for (const std::set<std::set<int>>& combination : combinations) {
      std::set<int> u;
      for (const std::set<int>& t : combination) u.insert(t.begin(), t.end());
      if (acceptable_union(u)) survivors.insert(std::move(u));
    }
    ncomb += 1;
    comb += combinations.size();
    rcomb += survivors.size();
    for (int e : w.eff)
      for (const std::set<int>& u : survivors)
        if (ntags[e].insert(u).second) {
          check_new_tag(e, u);
          update_q(e, u, q, waiting);
        }
  }
}

void do_clause_b(queue_tag_t& q, set_tag_t& waiting, const l_tag_t& item) {
  const LiteralList modified = litModEff(-item.l);
  std::vector<std::set<int>> fresh;
  for (int x : modified) {
    const int n = -x;
    // The tags of n as on entry, and the empty tag (the smallest set, so
    // first); the new unions are added after the walk, in its order.
    const std::set<std::set<int>>& before = ntags[n];
    fresh.clear();
    auto consider = [&](const std::set<int>& s) {
      if (clash(item.tag, s)) return;  // never consistent
      std::set<int> u = item.tag;
      u.insert(s.begin(), s.end());
      if (u.empty() || before.count(u) || !acceptable_union(u)) return;
      fresh.push_back(std::move(u));
    };
    if (!before.count(emptytag)) consider(emptytag);
    for (const std::set<int>& s : before) consider(s);
    for (std::set<int>& u : fresh) {
      std::set<std::set<int>>& now = ntags[n];
      if (now.insert(u).second) {
        check_new_tag(n, u);
        update_q(n, u, q, waiting);
      }
    }
  }
}

void calc_tags_propagate() {
  tags.clear();
  queue_tag_t q;
  set_tag_t waiting;
  for (const auto& [l, ts] : ntags)
    for (const std::set<int>& t : ts) update_q(l, t, q, waiting);

  unsigned long steps = 0;
  while (!q.empty()) {
    if (options.trace.verbose > 4 && ++steps % 100 == 0) std::cout << "Calc tags, iter #" << steps << "\n";
    if (options.trace.verbose > 19) {
      std::cout << "=========================\n";
      for (int round = 0; round < 2; ++round) {
        std::cout << (round == 0 ? "tags: " : "after: tags: ");
        pmap(tags);
        std::cout << "ntags: ";
        pmap(ntags);
      }
      std::cout << "\n";
    }
    l_tag_t item = std::move(q.front());
    q.pop_front();
    waiting.erase(item);
    do_clause_a(q, waiting, item);
    if (options.tags.clause_b) do_clause_b(q, waiting, item);
  }

  for (const auto& [l, ts] : ntags) tags[l].insert(ts.begin(), ts.end());
  std::cout << "Rate of compact after combination of tags combis: "
            << static_cast<double>(comb) / static_cast<double>(ncomb)
            << " vs real combis: " << static_cast<double>(rcomb) / static_cast<double>(ncomb) << "\n";
}

bool consistent(const std::set<int>& s) {
  auto hit = isconsistent.find(s);
  if (hit != isconsistent.end()) return hit->second;
  bool ok = true;
  for (int x : s)
    if (true_literals.count(-x) || s.count(-x)) {
      ok = false;
      break;
    }
  if (ok)
    for (const ClauseView d : disj) {
      bool all_negated = true;
      for (int y : d)
        if (!s.count(-y)) {
          all_negated = false;
          break;
        }
      if (all_negated) {
        ok = false;
        break;
      }
    }
  isconsistent.emplace(s, ok);
  return ok;
}

void long_tag_on_rule(const std::string& action, const std::set<int>& t) {
  // Tags of initial states can hold every unknown atom: show a few.
  std::set<int> shown;
  for (int x : t) {
    if (shown.size() == 6) break;
    shown.insert(x);
  }
  std::string text = set_atoms2str(shown);
  if (shown.size() < t.size()) text += " ... (" + std::to_string(t.size()) + " literals)";
  std::cout.flush();
  std::cerr << "kovrin: a conditional effect of action " << action << " has a literal with the tag " << text
            << " of more than one literal, which the tagged translation cannot handle; "
               "use the default tag regime (without -nr or -s0)"
            << std::endl;
  end_run(ExitStatus::usage);
}

void reset_tag_computation() {
  tags.clear();
  ntags.clear();
  init_tags.clear();
  all_tags.clear();
  dnf.clear();
  dnf_calculated = false;
  isconsistent.clear();
  ncomb = 0;
  comb = rcomb = 0;
  tags_done = false;
}

}  // namespace t0c
