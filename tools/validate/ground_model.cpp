#include "ground_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bad_input.h"
#include "base/errors.h"
#include "base/input_messages.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "grounding/run_state.h"
#include "model/instance_db.h"
#include "model/operator_instances.h"
#include "model/run_state.h"
#include "output/unique_names.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"
#include "pddl/parser.h"
#include "pddl/run_state.h"
#include "pddl/scanner.h"

namespace {

// The action the instance database adds to compile a disjunctive goal.
const char* const kDisjGoalAction = "make_end_disj_goal";

// While the front end runs, its trace goes nowhere and its messages about
// bad input go to standard error; both are put back when it is done.
class QuietFrontEnd {
 public:
  QuietFrontEnd() : saved_(std::cout.rdbuf(&nowhere_)) { set_input_messages(std::cerr); }
  QuietFrontEnd(const QuietFrontEnd&) = delete;
  QuietFrontEnd& operator=(const QuietFrontEnd&) = delete;
  ~QuietFrontEnd() {
    std::cout.rdbuf(saved_);
    set_input_messages(std::cout);
  }

 private:
  struct Nowhere : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  Nowhere nowhere_;
  std::streambuf* saved_;
};

[[noreturn]] void refuse(const std::string& message) { throw BadInput(message); }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) refuse("cannot read " + path);
  return s.str();
}

void parse(const std::string& path) {
  const std::string text = read_text(path);
  lineno = 1;
  _low_yyfile = path;
  scanner_set_input(text);
  if (yyparse() != 0) refuse(path + ": syntax error");
}

const char* schema_name(int s) {
  if (s >= 0 && static_cast<size_t>(s) < _low_schemaName.size() && _low_schemaName[s]) return _low_schemaName[s];
  return _low_schemaTable[s]->name.c_str();
}

const char* object_name(int o) {
  if (o >= 1 && static_cast<size_t>(o) <= _low_objectName.size() && _low_objectName[o - 1])
    return _low_objectName[o - 1];
  return "";
}

// "SWITCH-OFF L1": the schema and its arguments as a plan may write them.
std::string schema_form(const grounded_schema_t& g) {
  std::string s = schema_name(g.schema_);
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) {
    s += ' ';
    s += object_name(g.parameters_[i]);
  }
  return upper_case(s);
}

void index_name(std::unordered_map<std::string, int>& index, const std::string& name, int position) {
  auto [it, fresh] = index.emplace(name, position);
  if (!fresh && it->second != position) it->second = GroundModel::kAmbiguous;
}

void copy_atoms(GroundModel& m) {
  m.atom_text.assign(natoms + 1, std::string());
  for (unsigned a = 0; a <= natoms; ++a) m.atom_text[a] = atoms[a];
  for (int g = 1; g <= numberAtoms && static_cast<size_t>(g) < r2a.size(); ++g) {
    const int a = r2a[g];
    if (a <= 0 || static_cast<unsigned>(a) > natoms) continue;
    if (const iatom_t* e = atomByNumber(g)) m.atom_text[a] = lower_case(e->name);
  }
  // Atoms the initial situation mentions only in uncertain parts are open;
  // atoms outside the reachable ones (the disjunctive-goal atoms) are false
  // unless stated true.
  m.initial.assign(natoms + 1, -1);
  for (int a : all_atoms) m.initial[a] = 0;
  for (int l : true_literals) {
    const int a = l < 0 ? -l : l;
    if (static_cast<unsigned>(a) <= natoms) m.initial[a] = l < 0 ? -1 : 1;
  }
  for (const auto& c : disj) m.initial_clauses.emplace_back(c.begin(), c.end());
}

// The names kovrin writes for the ground actions, by position: it writes
// them first and renames the later of two whose names meet; the names it
// adds behind them never take a ground action's name.
std::vector<std::string> output_action_names() {
  std::vector<std::string> written;
  for (const Act& a : actions) written.push_back(a.name);
  std::vector<std::string*> refs;
  for (size_t i = 1; i < written.size(); ++i) refs.push_back(&written[i]);
  make_names_unique(refs);
  return written;
}

void copy_actions(GroundModel& m) {
  const std::vector<std::string> written = output_action_names();
  for (size_t i = 1; i < actions.size(); ++i) {
    const Act& a = actions[i];
    if (a.name == kDisjGoalAction) continue;
    if (a.ground >= grounded_schema.size()) continue;
    GroundAction g;
    const std::string form = schema_form(grounded_schema[a.ground]);
    g.pddl.assign(1, '(');
    g.pddl += lower_case(form);
    g.pddl.push_back(')');
    g.prec.assign(a.prec.begin(), a.prec.end());
    g.eff.assign(a.eff.begin(), a.eff.end());
    for (const When& w : a.conds) {
      if (!w.used || w.eff.empty()) continue;
      g.conds.push_back({std::vector<int>(w.prec.begin(), w.prec.end()), std::vector<int>(w.eff.begin(), w.eff.end())});
    }
    const int position = static_cast<int>(m.actions.size());
    m.actions.push_back(std::move(g));
    index_name(m.by_output_name, upper_case(written[i]), position);
    index_name(m.by_schema_form, form, position);
  }
}

void copy_observations(GroundModel& m) {
  for (size_t i = 1; i < observations.size(); ++i) {
    const Act& a = observations[i];
    if (a.ground >= grounded_schema.size()) continue;
    GroundObservation o;
    const std::string form = schema_form(grounded_schema[a.ground]);
    o.pddl = "(" + lower_case(form) + ")";
    o.prec.assign(a.prec.begin(), a.prec.end());
    // A sensed negative literal tells the value of its atom all the same.
    for (int l : a.eff) {
      const int x = l < 0 ? -l : l;
      if (std::find(o.atoms.begin(), o.atoms.end(), x) == o.atoms.end()) o.atoms.push_back(x);
    }
    if (o.atoms.empty()) continue;
    const int position = static_cast<int>(m.observations.size());
    m.observations.push_back(std::move(o));
    index_name(m.observation_by_schema_form, form, position);
  }
}

bool complementary(const std::vector<int>& lits) {
  for (int l : lits)
    if (l == 0 || std::find(lits.begin(), lits.end(), -l) != lits.end()) return true;
  return false;
}

// Operators the instance database left out because they change nothing: a
// plan may still apply them where their precondition holds.
void copy_inert_operators(GroundModel& m) {
  for (size_t g = 0; g < grounded_schema.size() && g < ground2action.size(); ++g) {
    if (ground2action[g] != -1) continue;
    const grounded_schema_t& gs = grounded_schema[g];
    schema_t* s = _low_schemaTable[gs.schema_];
    if (s->is_observation || s->prec_dnf) continue;
    Act a;
    bool no_effect = false;
    operatorAtomsWhen(s, gs.parameters_, a, &r2a, reachable_atoms, &static_positive_atoms, 0, &no_effect);
    if (!no_effect) continue;
    GroundAction inert;
    inert.prec.assign(a.prec.begin(), a.prec.end());
    if (complementary(inert.prec)) continue;
    const std::string form = schema_form(gs);
    inert.pddl = "(" + lower_case(form) + ")";
    const int position = static_cast<int>(m.actions.size());
    m.actions.push_back(std::move(inert));
    index_name(m.by_schema_form, form, position);
  }
}

// The goal as the problem states it: the instance database compiles goal
// clauses into end atoms set by one extra action; undo that.
void copy_goal(GroundModel& m) {
  std::unordered_map<int, size_t> clause_of;
  const Act* end = nullptr;
  for (size_t i = 1; i < actions.size(); ++i)
    if (actions[i].name == kDisjGoalAction) end = &actions[i];
  if (end)
    for (const When& w : end->conds)
      for (int e : w.eff) {
        auto [it, fresh] = clause_of.emplace(e, m.goal_clauses.size());
        if (fresh) m.goal_clauses.emplace_back();
        m.goal_clauses[it->second].insert(m.goal_clauses[it->second].end(), w.prec.begin(), w.prec.end());
      }
  for (int g : goal_literals)
    if (!clause_of.count(g)) m.goal.push_back(g);
}

}  // namespace

std::vector<char> changing_atoms(const GroundModel& m) {
  std::vector<char> changed(m.atom_text.size(), 0);
  auto mark = [&](const std::vector<int>& lits) {
    for (int l : lits) changed[static_cast<size_t>(l < 0 ? -l : l)] = 1;
  };
  for (const GroundAction& a : m.actions) {
    mark(a.eff);
    for (const GroundEffect& e : a.conds) mark(e.eff);
  }
  return changed;
}

std::string upper_case(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower_case(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_translation_action(const std::string& upper_name) {
  static const char* const prefixes[] = {"MERGE_", "MERGEP_", "CLOSURE_", "DELETE_CLOSURE_", "ASSUMING_"};
  for (const char* p : prefixes)
    if (upper_name.rfind(p, 0) == 0) return true;
  return upper_name == "HABILCL" || upper_name == "UNHABIL" || upper_name == "COLLECT_GOAL" ||
         upper_name == upper_case(kDisjGoalAction);
}

GroundModel load_ground_model(const std::string& domain_path, const std::string& problem_path,
                              bool allow_contingent) {
  const std::string loading_files = domain_path + ", " + problem_path;
  // Each load starts from fresh tables and the default options. A negated
  // precondition is read as it stands, whichever translation the plan came
  // from.
  reset_pddl_state();
  reset_grounding_state();
  reset_model_state();
  options = Options{};
  options.input.negative_preconditions = true;
  GroundModel m;
  const QuietFrontEnd quiet;
  try {
    parse(domain_path);
    parse(problem_path);
    rescue_later();
    expandSchemaEffects();
    if (observation_detected && !allow_contingent)
      refuse(domain_path +
             ": the domain has :observe actions; only conformant plans are checked (a contingent problem takes a "
             "policy in JSON form)");
    initialize();
    initInstanceDB();

    copy_atoms(m);
    copy_actions(m);
    copy_inert_operators(m);
    m.contingent = observation_detected;
    if (m.contingent) copy_observations(m);
    copy_goal(m);
    m.goal_never_holds = goal_never_holds;
  } catch (const RunEnd&) {
    refuse(loading_files + ": the front end stopped on this input");
  }
  return m;
}
