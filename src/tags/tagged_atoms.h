// Tagged knowledge atoms K L/t: numbering, names and the propagation of an
// effect on K L to the tagged atoms of L.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/literal_set.h"

namespace t0c {

extern std::map<std::set<int>, int> tag2val;  // long tag -> number used in its name
extern int tagval;

int tagged_t0c(int l, const std::set<int>& t);
std::string get_name_lxi(int l, const std::set<int>& t);
void calc_ramifications(int e, const std::set<int>& tag_e, std::set<std::set<int>>& ramifications);
void prop_support(int e, const std::set<int>& tag, LiteralSet& eff, bool do_cancel);
void prop_support(int e, const std::set<int>& tag, std::set<int>& eff, bool do_cancel);
void prop_cancellation(int e, const std::set<int>& tag, LiteralSet& eff);

// K l/{x}: the common lookup without a set for the tag.
int tagged_single(int l, int x);

// The tags of a literal as sorted ints while all of them are single
// literals; `all_single` is false otherwise. Kept in step with the tags that
// tagged_t0c adds between begin_single_tags and end_single_tags.
struct SingleTags {
  std::vector<int> xs;
  bool all_single = true;
  bool built = false;
};
void begin_single_tags();
void end_single_tags();
const SingleTags& single_tags(int l);

// Called when t stops being a tag of l.
void forget_tag(int l, const std::set<int>& t);

void reset_tagged_atoms();

}  // namespace t0c
