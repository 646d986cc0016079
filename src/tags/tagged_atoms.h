// Tagged knowledge atoms K L/t: numbering, names and the propagation of an
// effect on K L to the tagged atoms of L.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/literal_set.h"
#include "tags/run_state.h"

namespace t0c {

inline auto& tag2val = tag_state.tag2val;
inline auto& tagval = tag_state.tagval;

int tagged_t0c(int l, const std::set<int>& t);
// K l/{x} if made already while {x} is a tag of l, else 0 (nothing made).
int made_tagged_single(int l, int x);
std::string get_name_lxi(int l, const std::set<int>& t);
void calc_ramifications(int e, const std::set<int>& tag_e, std::set<std::set<int>>& ramifications);
void prop_support(int e, const std::set<int>& tag, LiteralSet& eff, bool do_cancel);
void prop_support(int e, const std::set<int>& tag, std::set<int>& eff, bool do_cancel);
void prop_cancellation(int e, const std::set<int>& tag, LiteralSet& eff);

// The tags of a literal as sorted ints while all of them are single
// literals; `all_single` is false otherwise. Kept in step with the tags that
// tagged_t0c adds between begin_single_tags and end_single_tags.
struct SingleTags {
  std::vector<int> xs;
  std::vector<int> nums;  // K l/{x} by position in xs; 0 while not asked for
  std::vector<char> rel;  // by position in xs: 1 if x bears on l, 2 if not, 0 not asked yet
  bool all_single = true;
  bool built = false;
};
void begin_single_tags();
void end_single_tags();
const SingleTags& single_tags(int l);

// Walks the tags of l in ascending order of x: the literals of a rule are
// asked about for every tag of the rule in order, so a position per literal
// replaces a lookup per pair. Made once single_tags(l) was called for every
// literal of the rule (the rows do not move afterwards).
struct SingleCursor {
  int l = 0;
  SingleTags* row = nullptr;
  size_t pos = 0;
};
SingleCursor single_cursor(int l);
// K l/{x} where the tag {x} bears on l, else K l (as the rules of a
// conditional effect ask); x not below the last one asked through c.
int known_single_at(SingleCursor& c, int x);

// Called when t stops being a tag of l.
void forget_tag(int l, const std::set<int>& t);

void reset_tagged_atoms();

}  // namespace t0c
