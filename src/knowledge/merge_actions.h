// Merge actions over one-of groups and initial disjunctions: one
// closure action per copy of the atoms concludes xi when every other member
// of a disjunction or one-of group is known false.
#pragma once
#include <string>
#include <vector>

#include "knowledge/run_state.h"

class Act;

namespace merge_act {
inline auto& flags = knowledge_state.merge_flags;  // flag atoms made so far, in creation order

// Resets `a_p` to a new closure action placed at the end of actions_p
// (not appended: the caller does that).
void create_one_merge(const std::string& prefix, const std::string& sufix, Act& a_p, unsigned oi, int extra_prec);

// Appends the atom "flagp_<index>" and records it in `flags`; returns its number.
int make_flag(unsigned index);

// Builds the merge action of the copy that `f` maps into and appends it to
// actions_p when it received a rule; with `allow_flag`, adds flagged rules
// for the non-static disjunctions and their protection rules to the
// translated ground actions.
void make_merge_act(const std::string& sufix, int (*f)(int), bool allow_flag, bool asume_static, bool ramif,
                    bool use_activate, bool use_oneof);

// Ends the run (message on standard error, status 1) when the atom copy with
// base `base` was never created: `option` merges over the `copy` atoms, which
// only the -t0 path of a contingent problem makes.
void require_copy(int base, const std::string& option, const std::string& copy);
}  // namespace merge_act
