// The original (uncertain) problem as kovrin's front end grounds it, copied
// out of the instance database into plain vectors for the plan checker.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// Literals are signed instance atom numbers, as in the instance database.
struct GroundEffect {
  std::vector<int> cond, eff;
};

struct GroundAction {
  std::string pddl;  // "(switch-off l1)"
  std::vector<int> prec, eff;
  std::vector<GroundEffect> conds;
};

// A sensing action: applicable where `prec` holds; tells the value of each
// of its observed atoms, and changes nothing.
struct GroundObservation {
  std::string pddl;  // "(sense-door p1-2)"
  std::vector<int> prec;
  std::vector<int> atoms;  // observed atoms (positive)
};

struct GroundModel {
  std::vector<std::string> atom_text;  // by instance number: "(lit l1)"
  // Initial value by atom: 1 true, -1 false, 0 left open by the initial situation.
  std::vector<signed char> initial;
  std::vector<std::vector<int>> initial_clauses;  // or-clauses and the clause form of one-of groups
  std::vector<GroundAction> actions;
  std::vector<GroundObservation> observations;  // empty unless loaded for a contingent problem
  bool contingent = false;                      // the domain has :observe schemas
  std::vector<int> goal;                        // goal literals
  std::vector<std::vector<int>> goal_clauses;   // disjunctive goals
  // Why the goal can never hold; empty when it may.
  std::string goal_never_holds;
  // Upper-case step texts to positions in `actions`; kAmbiguous when a name
  // stands for several actions.
  std::unordered_map<std::string, int> by_output_name;  // "SWITCH-OFF_L1"
  std::unordered_map<std::string, int> by_schema_form;  // "SWITCH-OFF L1"
  std::unordered_map<std::string, int> observation_by_schema_form;  // "SENSE-DOOR P1-2"
  static constexpr int kAmbiguous = -1;
};

// Parses, grounds and builds the instance database with kovrin's default
// options. Bad input (an unreadable file, a syntax error, a problem the front
// end refuses, a contingent domain unless `allow_contingent`) throws
// BadInput; the front end's own messages are on standard error by then.
GroundModel load_ground_model(const std::string& domain_path, const std::string& problem_path,
                              bool allow_contingent = false);

// Whether an upper-case step name is one of the actions the translation adds
// (merges, closures, phase flags, assumptions, the disjunctive-goal action).
bool is_translation_action(const std::string& upper_name);

// Which atoms some action changes (an effect, conditional or not), by atom.
std::vector<char> changing_atoms(const GroundModel& m);

std::string upper_case(std::string s);
std::string lower_case(std::string s);
