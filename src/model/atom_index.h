// Per-literal indexes over the ground actions, the registry of conditional
// effects and the static structure of the initial uncertainty.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/packed_list.h"
#include "model/planner.h"

// Numbers of the actions or rules that mention one atom, ascending, each once.
using IndexList = PackedList<unsigned>;
// Literals, ascending, each once.
using LiteralList = PackedList<int>;

// A registered conditional effect: the `pos`-th entry of the conds of
// actions[action]. Positions stay valid while vectors grow.
struct WhenRef {
  size_t action = 0;
  size_t pos = 0;
};

// The atom indexes, the registry of conditional effects, the structure of
// the initial uncertainty and the translated problem. One instance,
// `atom_index_tables`, lives from the start of a run to the start of the
// next, when reset_model_state gives it back its value at program start.
struct AtomIndexTables {
  std::vector<IndexList> actionReqPosAtom;
  std::vector<IndexList> actionReqNegAtom;
  std::vector<IndexList> actionAddAtom;
  std::vector<IndexList> actionDelAtom;
  std::vector<IndexList> whenReqPosAtom;
  std::vector<IndexList> whenReqNegAtom;
  std::vector<IndexList> whenAddAtom;
  std::vector<IndexList> whenDelAtom;
  std::vector<LiteralList> litModPosAtom;
  std::vector<LiteralList> litModNegAtom;
  std::vector<WhenRef> whens;  // position 0 is the empty entry
  int active_pred_n = 0;
  int all_end_pred_n = 0;
  int cont_dummy_pred_n = 0;
  std::set<int> unknown_relevant;
  std::set<int> static_oneof_atoms;
  std::vector<bool> is_dynamic;
  std::set<int> all_unknown;
  std::set<int> no_oneof;
  std::set<int> in_oneof_both;
  std::map<int, std::set<int>> x2oneof;
  bool oneof_set = false;
  const std::set<int>* dir_oneof = nullptr;
  // The translated problem: position i of actions_p translates actions[i].
  std::vector<Act> actions_p;
  std::vector<Act> observations_p;
  bool actions_p_created = false;  // create_actions_p runs once
};
extern AtomIndexTables atom_index_tables;

// The tables under their own names.
inline auto& actionReqPosAtom = atom_index_tables.actionReqPosAtom;
inline auto& actionReqNegAtom = atom_index_tables.actionReqNegAtom;
inline auto& actionAddAtom = atom_index_tables.actionAddAtom;
inline auto& actionDelAtom = atom_index_tables.actionDelAtom;
inline auto& whenReqPosAtom = atom_index_tables.whenReqPosAtom;
inline auto& whenReqNegAtom = atom_index_tables.whenReqNegAtom;
inline auto& whenAddAtom = atom_index_tables.whenAddAtom;
inline auto& whenDelAtom = atom_index_tables.whenDelAtom;
inline auto& litModPosAtom = atom_index_tables.litModPosAtom;
inline auto& litModNegAtom = atom_index_tables.litModNegAtom;
inline auto& whens = atom_index_tables.whens;
inline auto& active_pred_n = atom_index_tables.active_pred_n;
inline auto& all_end_pred_n = atom_index_tables.all_end_pred_n;
inline auto& cont_dummy_pred_n = atom_index_tables.cont_dummy_pred_n;
inline auto& unknown_relevant = atom_index_tables.unknown_relevant;
inline auto& static_oneof_atoms = atom_index_tables.static_oneof_atoms;
inline auto& is_dynamic = atom_index_tables.is_dynamic;
inline auto& all_unknown = atom_index_tables.all_unknown;
inline auto& no_oneof = atom_index_tables.no_oneof;
inline auto& in_oneof_both = atom_index_tables.in_oneof_both;
inline auto& x2oneof = atom_index_tables.x2oneof;
inline auto& oneof_set = atom_index_tables.oneof_set;
inline auto& dir_oneof = atom_index_tables.dir_oneof;
inline auto& actions_p = atom_index_tables.actions_p;
inline auto& observations_p = atom_index_tables.observations_p;

// The registered conditional effect number k (k >= 1).
When& whenAt(unsigned k);

extern const std::string active_pred;      // "ACTIVE"
extern const std::string all_end_pred;     // "ALL_END"
extern const std::string cont_dummy_pred;  // "CONT_DUMMY"

void initAtomsDB(unsigned n);
// The entry of literal l, growing the index when l lies beyond it. Growth may
// move the entries: do not keep a returned reference across a call for a
// literal of a larger atom.
IndexList& whenReqLit(int l);
IndexList& whenEffLit(int l);
LiteralList& litModEff(int l);
void setWhenReqLit(unsigned w, int l);
void setWhenEffLit(unsigned w, int l);
void setLitModEff(int c, int e);

void finishInstanceDB();
// Actions that make the literal l true (false) unconditionally; never grows an index.
bool some_action_adds(int l);
bool some_action_deletes(int l);
bool disjunction_is_static(const std::set<int>& C, bool do_xor);
bool oneof_is_static(const std::set<int>& G);
void setup_from_oneof();
void create_actions_p();

// Empties every table of this module and its once-only flags (for tests
// that build several databases in one process).
void resetAtomIndexes();

// Trace of the ground actions and the atom indexes (options.trace.verbose above 19).
void print_actions();
