// The tag table: for every literal, the assumptions about the initial state
// under which the translation tracks it.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "logic/clauses.h"
#include "tags/run_state.h"

namespace t0c {

extern const std::set<int> emptytag;
inline auto& tags = tag_state.tags;
inline auto& ntags = tag_state.ntags;
inline auto& init_tags = tag_state.init_tags;
inline auto& all_tags = tag_state.all_tags;
inline auto& dnf = tag_state.dnf;
inline auto& dnf_calculated = tag_state.dnf_calculated;

struct l_tag_t {
  int l = 0;
  std::set<int> tag;
};
struct less_l_tag {
  bool operator()(const l_tag_t& a, const l_tag_t& b) const {
    return a.l != b.l ? a.l < b.l : a.tag < b.tag;
  }
};
using queue_tag_t = std::deque<l_tag_t>;
using set_tag_t = std::set<l_tag_t, less_l_tag>;

inline auto& isconsistent = tag_state.isconsistent;

inline auto& ncomb = tag_state.ncomb;
inline auto& comb = tag_state.comb;
inline auto& rcomb = tag_state.rcomb;

void calc_tags();
void add_simple_tag(int lit, int tag);
void calc_tags_propagate();
void update_q(int l, const std::set<int>& tag, queue_tag_t& q, set_tag_t& waiting);
void do_clause_a(queue_tag_t& q, set_tag_t& waiting, const l_tag_t& item);
void do_clause_b(queue_tag_t& q, set_tag_t& waiting, const l_tag_t& item);
bool consistent(const std::set<int>& s);

// The models of the initial situation through the external enumerator;
// every literal met goes to `lits`.
void calc_models(std::set<std::set<int>>& models, std::set<int>& lits);
// Where the enumerator is looked for: $TRANSLATOR_HOME, else the directory
// of the running program.
std::string enumerator_path();

// Conditional effects can only be translated over single-literal tags: a
// longer one on a literal of a used conditional effect ends the run.
[[noreturn]] void long_tag_on_rule(const std::string& action, const std::set<int>& t);

// The tags of l, or an empty set (without creating an entry).
const std::set<std::set<int>>& tags_of(int l);

void reset_tag_computation();

}  // namespace t0c
