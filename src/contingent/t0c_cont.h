// The contingent extension: observations, phase flags, assumptions and the
// imply rules between tagged knowledge and knowledge at time 0.
#pragma once
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "model/observable_atoms.h"

class Act;
class When;

// The tables of the contingent extension, in one object: `contingent_state`
// lives from the start of a run to the start of the next, when
// reset_contingent_state gives it back its value at program start.
struct ContingentState {
  // Observable atom -> its observation atom "o_" + name in atoms_p.
  std::map<int, int> observable_to_O;
  // One imply action per (literal, tag) name, shared by the passes: its
  // position in actions_p.
  std::unordered_map<std::string, size_t> merge_done;
};
extern ContingentState contingent_state;
void reset_contingent_state();

inline auto& observable_to_O = contingent_state.observable_to_O;

// Appends the observation atoms; needs the K copy to exist.
void prepare_observables_final();
// The observation atom of the atom of lit (an observed atom).
int obs(int lit);

namespace t0c_cont {
using lit_map_f = int (*)(int);

// The translated observation actions (observations_p).
void create_observations_heur();
void create_observations(const std::string& mod_m, lit_map_f f_m, const std::string& mod_k, lit_map_f f_k);
void create_observations_when(const When& w, When& w_p1, const std::string& mod, lit_map_f f, int sign);

// Phase flags and assumption actions.
void create_one_action(const std::string& name, const std::set<int>& prec, const std::set<int>& eff);
void create_flag_actions();
void create_assumptions();

// Imply rules K L/t -> ... for every literal and single-literal tag.
void merge_imply_l_tags();
void do_merge_imply(int l, const std::set<int>& tag, lit_map_f f_l, lit_map_f f_tag, bool is_k, bool do_from_knl,
                    bool do_from_tag, int extra_cond);

// Whether the M0 copy exists: some rules ask for M0 atoms on runs that never
// make the copy; those rules are left out.
bool has_m0_copy();

// Empties the tables of this extension (for tests running several problems).
void reset_contingent();
}  // namespace t0c_cont
