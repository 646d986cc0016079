// The tables of the tag translation (apart from relevance), in one object:
// `tag_state` lives from the start of a run to the start of the next, when
// reset_tags_state gives it back its value at program start. The headers of
// the folder name its members as before.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/clauses.h"

namespace t0c {

struct myhash_f {
  static constexpr uint32_t mychar0 = 0xff;
  static constexpr uint32_t mychar1 = 0xff00;
  static constexpr uint32_t mychar2 = 0xff0000;
  static constexpr uint32_t mychar3 = 0xff000000;
  size_t operator()(const std::set<int>& s) const {
    uint32_t h = 5381;
    for (int x : s)
      for (uint32_t mask : {mychar0, mychar1, mychar2, mychar3}) h = h * 33 + (static_cast<uint32_t>(x) & mask);
    return h;
  }
};
using myhash = std::unordered_map<std::set<int>, bool, myhash_f>;

struct TagState {
  // The tags (tag_computation.h).
  lit2tags_t tags;       // the result
  lit2tags_t ntags;      // working table
  lit2tags_t init_tags;  // seed tags
  std::set<int> all_tags;
  std::set<std::set<int>> dnf;  // models of the initial situation
  bool dnf_calculated = false;
  myhash isconsistent;
  unsigned long ncomb = 0;
  long double comb = 0;
  long double rcomb = 0;
  bool tags_done = false;
  // The initial disjunctions (disjunctions.h).
  std::vector<clause> disjunctions;  // clauses over tag indexes
  std::map<std::set<int>, int> tag2index;
  std::map<int, std::set<int>> index2tag;
  std::map<int, std::set<clause>> c_i;  // goal/precondition literal -> disjunctions bearing on it
  bool c_i_calculated = false;
  std::set<int> precs_and_goals;
  bool disjunctions_set_up = false;
  std::map<int, std::set<int>> tags_in_merge_memo;
  // Names of tagged atoms (tagged_atoms.h; its lookup caches stay in
  // tagged_atoms.cpp, emptied by reset_tagged_atoms).
  std::map<std::set<int>, int> tag2val;  // long tag -> number used in its name
  int tagval = 1;
  // The initial tagged atoms (cleaning.h).
  std::set<int> init_atoms;
  // Contingent merges (contingent_merges.h).
  std::map<std::pair<int, std::set<int>>, int> tags_t0c_sl;
};
extern TagState tag_state;

}  // namespace t0c

// Gives tag_state, the caches of tagged atoms and the universe of LitSet
// their values at program start (relevance has reset_relevance_state).
void reset_tags_state();
