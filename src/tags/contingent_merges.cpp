/*
 * Adds merges for a literal l in which a single-literal tag also counts as settled once K0 of its
 * negation holds. do_contingent_merges() picks between two encodings by option: listing the mixed
 * combinations outright, or one merge over S_ atoms followed by the rules that make those atoms
 * true. Both halves of the second encoding get the same atoms through tagged_t0c_sl().
 */
#include "tags/contingent_merges.h"

#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "base/options.h"
#include "knowledge/knowledge_atoms.h"
#include "logic/cartesian.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "tags/tag_computation.h"

namespace t0c {

// The atom's number is its position in atoms_p, and the table makes later requests for the same
// pair return that number.
int tagged_t0c_sl(int l, const std::set<int>& xis) {
  KOVRIN_CHECK(!xis.empty() && !options.tags.initial_models);
  auto key = std::make_pair(l, xis);
  auto it = tags_t0c_sl.find(key);
  if (it != tags_t0c_sl.end()) return it->second;
  atoms_p.push_back("S_" + get_name_lxi(l, xis));
  const int number = static_cast<int>(atoms_p.size()) - 1;
  tags_t0c_sl.emplace(std::move(key), number);
  return number;
}

void do_contingent_merges(int l, size_t& merge_num, const merge_set_t& tags) {
  if (!options.contingent.enabled || tags.empty()) return;
  for (const std::set<int>& t : tags)
    if (t.size() > 1) return;
  if (options.merges.full) {
    do_all_merges(l, merge_num, tags);
  } else if (options.merges.sl) {
    do_one_merge(l, merge_num, tags, {}, add_conds_sl_tagged());
    create_sl_rules(l, merge_num, tags);
  }
}

// Each tag {t} offers two choices, K0 of -t or l tagged with {t}. Two tags give four combinations;
// dropping all-K0 and all-tagged leaves two merges, and a single tag leaves none.
void do_all_merges(int l, size_t& merge_num, const merge_set_t& tags) {
  std::set<std::set<int>> cases;
  std::set<int> all_k0, all_tagged;
  for (const std::set<int>& tag : tags) {
    if (tag.size() != 1) return;
    const int t = *tag.begin();
    const int settled_false = k0(-t), known = tagged_t0c(l, tag);
    cases.insert({settled_false, known});
    all_k0.insert(settled_false);
    all_tagged.insert(known);
  }
  std::set<std::set<int>> product = cartesian(cases);
  product.erase(all_k0);
  product.erase(all_tagged);  // the ordinary merge
  for (const std::set<int>& combination : product) do_one_merge(l, merge_num, {}, combination, add_no_conds());
}

void create_sl_rules(int l, size_t& merge_num, const merge_set_t& tags) {
  const std::string suffix = "__" + std::string(l < 0 ? "-" : "") + atoms[static_cast<size_t>(std::abs(l))] + "__" +
                             "_" + std::to_string(++merge_num);
  const float cost = options.knowledge.free_closures ? 0.0f : 1.0f;
  Act closure, reset;
  closure.index = actions_p.size();
  closure.name = "closure_add_sl" + suffix;
  closure.cost = cost;
  // Both indexes are taken before either action is stored, so closure must be pushed first, with
  // nothing else added to actions_p in between.
  reset.index = actions_p.size() + 1;
  reset.name = "delete_closure_sl" + suffix;
  reset.cost = cost;
  const std::set<std::set<int>>& tags_of_l = tags_of(l);
  for (const std::set<int>& tag : tags) {
    KOVRIN_CHECK(tag.size() == 1);
    const int t = *tag.begin();
    const int s = tagged_t0c_sl(l, tag);
    // A tag that l lacks is settled through K0 alone.
    if (tags_of_l.count(tag)) {
      When w;
      w.prec.insert(tagged_t0c(l, tag));
      w.eff.insert(s);
      closure.addWhen(std::move(w));
    }
    When from_k0;
    from_k0.prec.insert(k0(-t));
    from_k0.eff.insert(s);
    closure.addWhen(std::move(from_k0));
    When undo;
    undo.prec.insert(s);
    undo.eff = {-s, k(cont_dummy_pred_n)};
    reset.addWhen(std::move(undo));
  }
  actions_p.push_back(std::move(closure));
  if (options.merges.delete_closure_sl) actions_p.push_back(std::move(reset));
}

}  // namespace t0c
