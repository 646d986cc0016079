// Dynamic labels (option -kp): label atoms L/xis ("L was made true
// in the case xis of the one-of groups"), flags Flag(L, xs) over one-of
// positions, and the K_1 dynamic translation that concludes K L from them.
// The tables and their queries live in labels.cpp, the translation in
// k1_dynamic.cpp.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

#include "knowledge/run_state.h"

class Act;

namespace lxi {
// (literal L, condition literals xis) -> atom of the label L/xis.
inline auto& labels = knowledge_state.labels;
// (literal L, one-of positions xs) -> atom of Flag(L, xs); true initially.
inline auto& flags = knowledge_state.label_flags;

// The whole translation: labels, split rules, one merge action per flag and
// the protection rules. Runs on the default path after make_k_0.
void make_k_1_dynamic();
// The label rules of every registered conditional effect whose condition
// meets `in_oneof1`.
void make_split_dynamic(const std::set<int>& in_oneof1, const std::string& rule);

// Makes the label l/xis and the flags of l over every choice of one-of
// groups of xis (`a` is not used).
void make_label(Act& a, int l, const std::set<int>& xis);
// Makes Flag(l, xs) unless it exists.
void make_flag(int l, const std::set<int>& xs);
// The label's atom; it must exist.
int labeled(int l, const std::set<int>& xis);
bool there_is_labeled(int l, const std::set<int>& xis);
// The flag's atom; it must exist.
int flag(int l, const std::set<int>& xs);
// Every case of the groups xs (one literal of each) has a label for l.
bool is_labelable_static(int l, const std::set<int>& xs);

// The cases of xs: the cartesian product of the one-of groups at the
// positions xs.
std::set<std::set<int>> cases(const std::set<int>& xs);
}  // namespace lxi
