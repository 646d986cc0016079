#include "tags/tagged_translation.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "grounding/atom_table.h"
#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/literal_text.h"
#include "model/planner.h"
#include "tags/contingent_merges.h"
#include "tags/disjunctions.h"
#include "tags/merges.h"
#include "tags/relevance.h"
#include "tags/tag_computation.h"
#include "tags/tagged_atoms.h"

namespace t0c {

namespace {

// Interned once: millions of rules carry them.
const Comment& support_comment() {
  static const Comment c("K Ci//tagi -> KL//tag, tagi maximal");
  return c;
}
const Comment& cancel_comment() {
  static const Comment c("-K -Ci//tagi -> -K-L//tag, all tagi maximal");
  return c;
}

inline size_t atom_of(int l) { return static_cast<size_t>(l < 0 ? -static_cast<long>(l) : l); }

// Whether the assumption t bears on x. Tags of several literals only arise
// where relevance is not computed, and there everything counts as relevant.
bool tag_relevant(const std::set<int>& t, int x) { return t.size() != 1 || relevant_to(*t.begin(), x); }

// K x/t where t bears on x, else the plain K x.
int known_under(int x, const std::set<int>& t) { return tag_relevant(t, x) ? tagged_t0c(x, t) : k(x); }

void add_support(const When& w, const std::set<int>& t, Act& a_p) {
  When support;
  support.comment = support_comment();
  for (int c : w.prec) support.prec.insert(known_under(c, t));
  for (int e : w.eff) support.eff.insert(known_under(e, t));
  a_p.addWhen(std::move(support));
}

void add_cancellation(const When& w, const std::set<int>& t, Act& a_p) {
  When cancel;
  cancel.comment = cancel_comment();
  for (int c : w.prec) cancel.prec.insert(-known_under(-c, t));
  for (int e : w.eff) cancel.eff.insert(-known_under(-e, t));
  a_p.addWhen(std::move(cancel));
}

// The rules of the general case below for tags {x} given as ints, with a
// cursor per literal of the rule: the tags come in ascending order.
class SingleRules {
 public:
  explicit SingleRules(const When& w) : w_(w) {
    // Every row first: cursors point into the table of rows.
    for (int c : w.prec) single_tags(-c);
    for (int c : w.prec) prec_.push_back(cursor(c));
    for (int e : w.eff) eff_.push_back(cursor(e));
    for (int c : w.prec) nprec_.push_back(cursor(-c));
    for (int e : w.eff) neff_.push_back(cursor(-e));
  }

  void add_support(int x, Act& a_p) {
    When support;
    support.comment = support_comment();
    support.prec.reserve(w_.prec.size());
    support.eff.reserve(w_.eff.size());
    for (size_t i : prec_) support.prec.insert(known(i, x));
    for (size_t i : eff_) support.eff.insert(known(i, x));
    a_p.addWhen(std::move(support));
  }

  void add_cancellation(int x, Act& a_p) {
    When cancel;
    cancel.comment = cancel_comment();
    cancel.prec.reserve(w_.prec.size());
    cancel.eff.reserve(w_.eff.size());
    for (size_t i : nprec_) cancel.prec.insert(-known(i, x));
    for (size_t i : neff_) cancel.eff.insert(-known(i, x));
    a_p.addWhen(std::move(cancel));
  }

  // For a second walk from the smallest tag.
  void rewind() {
    for (SingleCursor& c : cursors_) c.pos = 0;
  }

 private:
  // One cursor per literal, also when the rule names it twice.
  size_t cursor(int l) {
    for (size_t i = 0; i < cursors_.size(); ++i)
      if (cursors_[i].l == l) return i;
    cursors_.push_back(single_cursor(l));
    return cursors_.size() - 1;
  }
  int known(size_t i, int x) { return known_single_at(cursors_[i], x); }

  const When& w_;
  std::vector<SingleCursor> cursors_;
  std::vector<size_t> prec_, eff_, nprec_, neff_;
};

// Adds the sorted, distinct `more` to the sorted, distinct `into`.
void unite(std::vector<int>& into, const std::vector<int>& more, std::vector<int>& scratch) {
  if (more.empty()) return;
  if (into.empty()) {
    into = more;
    return;
  }
  scratch.clear();
  std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(scratch));
  into.swap(scratch);
}

// The tags of the literals of w when all of them are single literals:
// false otherwise.
bool collect_single_tags(const When& w, std::vector<int>& collected, std::vector<int>& scratch) {
  // Each literal's tags come sorted and distinct: merged, not sorted again.
  collected.clear();
  for (const LiteralSet* lits : {&w.eff, &w.prec})
    for (int x : *lits) {
      const SingleTags& st = single_tags(x);
      if (!st.all_single) return false;
      unite(collected, st.xs, scratch);
    }
  for (int e : w.eff)
    if (!single_tags(-e).all_single) return false;
  return true;
}

// The tags of the effects' complements that no literal of w has.
void collect_uncovered(const When& w, const std::vector<int>& collected, std::vector<int>& uncovered,
                       std::vector<int>& scratch) {
  std::vector<int> missing;
  uncovered.clear();
  for (int e : w.eff) {
    // Rules only add single tags: -e still has no longer one.
    const std::vector<int>& xs = single_tags(-e).xs;
    missing.clear();
    std::set_difference(xs.begin(), xs.end(), collected.begin(), collected.end(), std::back_inserter(missing));
    unite(uncovered, missing, scratch);
  }
}

// proc_when_t0c_maximal where every literal involved has single-literal tags
// only: tags as ints, no sets built or compared. False if some literal has a
// longer tag.
bool proc_when_single(const When& w, Act& a_p) {
  std::vector<int> collected, scratch;
  if (!collect_single_tags(w, collected, scratch)) return false;

  SingleRules rules(w);
  for (int x : collected) {
    rules.add_support(x, a_p);
    rules.add_cancellation(x, a_p);
  }

  std::vector<int> uncovered;
  collect_uncovered(w, collected, uncovered, scratch);
  rules.rewind();
  for (int x : uncovered) rules.add_cancellation(x, a_p);
  return true;
}

// Room for the rules the tagged translation gives each action, counted
// first: the rule list of a large action would be copied at every doubling.
// Only a hint; the tags the rules add on the way are not counted.
void reserve_tagged_rules() {
  std::vector<size_t> more(actions_p.size(), 0);
  std::vector<int> collected, uncovered, scratch;
  for (size_t k = 1; k < whens.size(); ++k) {
    const When& w = whenAt(static_cast<unsigned>(k));
    if (!w.used || w.eff.empty() || w.father >= actions_p.size()) continue;
    if (!collect_single_tags(w, collected, scratch)) continue;
    collect_uncovered(w, collected, uncovered, scratch);
    more[w.father] += 2 * collected.size() + uncovered.size();
  }
  for (size_t a = 0; a < actions_p.size(); ++a)
    if (more[a] != 0) actions_p[a].conds.conds.reserve(actions_p[a].conds.size() + more[a]);
}

// Positions of the disjunctions by the tag indexes they contain.
std::map<int, std::vector<size_t>> disjunctions_by_index() {
  std::map<int, std::vector<size_t>> by_index;
  for (size_t i = 0; i < disjunctions.size(); ++i)
    for (int v : disjunctions[i]) by_index[v].push_back(i);
  return by_index;
}

void try_merges(int l, std::set<std::set<int>>& T, const std::map<int, std::vector<size_t>>& by_index) {
  size_t merge_num = 0;
  std::set<size_t> tried;
  // The single-literal tags of T, for membership tests without comparing
  // sets in the tree: a disjunction is tested literal by literal. Merges may
  // add tags to T (only add): a grown T is read again.
  std::vector<int> single;
  size_t single_of_size = 0;
  const auto in_T = [&](const std::set<int>& tag) {
    if (tag.size() != 1) return T.count(tag) != 0;
    if (single_of_size != T.size() || single.empty()) {
      single.clear();
      for (const std::set<int>& t : T)
        if (t.size() == 1) single.push_back(*t.begin());
      single_of_size = T.size();
    }
    return std::binary_search(single.begin(), single.end(), *tag.begin());
  };
  for (const std::set<int>& t : T) {
    auto index = tag2index.find(t);
    if (index == tag2index.end()) continue;
    const int v = index->second;
    std::cout << "Trying to merge: " << atoms[atom_of(l)] << "(" << l << ")/" << set_atoms2str(t)
              << " with var = " << v << "\n";
    auto positions = by_index.find(v);
    if (positions == by_index.end()) continue;
    for (size_t i : positions->second) {
      if (!tried.insert(i).second) continue;
      const clause& D = disjunctions[i];
      std::cout << "Trying to make merge with (" << i << ") = " << set_atoms2str(D) << "\n";
      merge_set_t merge;
      bool ordinary = true, complete = true;
      for (int x : D) {
        auto tag = index2tag.find(x);
        if (tag != index2tag.end() && in_T(tag->second)) {
          merge.insert(tag->second);
          std::cout << "accepting " << x << " tagged \n";
        } else if (relevant_to(x, l)) {
          merge.insert(std::set<int>{x});
          ordinary = false;
          std::cout << "accepting " << x << " " << (is_relevant_star(x, l) ? "t*" : "obs") << "\n";
        } else {
          std::cout << "rejecting " << x << "\n";
          ordinary = complete = false;
        }
      }
      if (!complete) continue;
      std::cout << "Merging with (" << i << ") = " << set2str(D) << "\n";
      if (ordinary) do_one_merge(l, merge_num, merge, {}, add_conds_all_tagged());
      if (options.contingent.enabled && (options.merges.full || options.merges.sl))
        do_contingent_merges(l, merge_num, merge);
    }
  }
}

}  // namespace

void proc_when_t0c_maximal(const When& w, Act& a_p) {
  if (w.eff.empty()) return;
  // Tags are gathered by address and ordered by content: the tag sets of
  // different literals share many members.
  const auto by_content = [](const std::set<int>* a, const std::set<int>* b) { return *a < *b; };
  const auto same_content = [](const std::set<int>* a, const std::set<int>* b) { return *a == *b; };
  std::vector<const std::set<int>*> collected;
  for (const LiteralSet* lits : {&w.eff, &w.prec})
    for (int x : *lits)
      for (const std::set<int>& t : tags_of(x)) collected.push_back(&t);
  std::sort(collected.begin(), collected.end(), by_content);
  collected.erase(std::unique(collected.begin(), collected.end(), same_content), collected.end());
  for (const std::set<int>* t : collected)
    if (t->size() != 1) long_tag_on_rule(actions[w.father].name, *t);

  // The rules may add tags to the tag sets of conditions; set nodes stay put.
  for (const std::set<int>* t : collected) {
    add_support(w, *t, a_p);
    add_cancellation(w, *t, a_p);
  }

  // K -e/t must not survive an effect that may make e true, also for the
  // tags of -e that neither e nor a condition has.
  std::vector<std::set<int>> uncovered;
  for (int e : w.eff)
    for (const std::set<int>& t : tags_of(-e))
      if (!std::binary_search(collected.begin(), collected.end(), &t, by_content)) uncovered.push_back(t);
  std::sort(uncovered.begin(), uncovered.end());
  uncovered.erase(std::unique(uncovered.begin(), uncovered.end()), uncovered.end());
  for (const std::set<int>& t : uncovered) add_cancellation(w, t, a_p);
}

void make_k_t0c() {
  setup_from_oneof();
  calc_tags();

  {
    Phase phase("make_split_t0c()");
    begin_single_tags();
    reserve_tagged_rules();
    for (size_t k = 1; k < whens.size(); ++k) {
      const When& w = whenAt(static_cast<unsigned>(k));
      if (!w.used) continue;
      KOVRIN_CHECK(w.father < actions_p.size());
      if (w.eff.empty() || proc_when_single(w, actions_p[w.father])) continue;
      proc_when_t0c_maximal(w, actions_p[w.father]);
    }
    end_single_tags();
  }

  std::cout << "\n\nHaciendo merge...\n";
  if (options.tags.initial_models) {
    KOVRIN_CHECK(dnf_calculated);
    obtain_s0_disjunctions(dnf);
  } else if (options.tags.initial_disjunctions_only) {
    obtain_I_disjunctions();
  } else {
    obtain_prime_implicates();
  }

  Phase phase("make_k_t0c()");
  const std::map<int, std::vector<size_t>> by_index = disjunctions_by_index();
  for (auto& [l, T] : tags) {
    if (options.merges.only_goals_and_precs && !goal_literals.count(l) && !precs_literals.count(l)) continue;
    try_merges(l, T, by_index);
  }
}

}  // namespace t0c
