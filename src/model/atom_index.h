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

extern std::vector<IndexList> actionReqPosAtom;
extern std::vector<IndexList> actionReqNegAtom;
extern std::vector<IndexList> actionAddAtom;
extern std::vector<IndexList> actionDelAtom;
extern std::vector<IndexList> whenReqPosAtom;
extern std::vector<IndexList> whenReqNegAtom;
extern std::vector<IndexList> whenAddAtom;
extern std::vector<IndexList> whenDelAtom;
extern std::vector<LiteralList> litModPosAtom;
extern std::vector<LiteralList> litModNegAtom;

// A registered conditional effect: the `pos`-th entry of the conds of
// actions[action]. Positions stay valid while vectors grow.
struct WhenRef {
  size_t action = 0;
  size_t pos = 0;
};
extern std::vector<WhenRef> whens;  // position 0 is the empty entry
// The registered conditional effect number k (k >= 1).
When& whenAt(unsigned k);

extern const std::string active_pred;      // "ACTIVE"
extern const std::string all_end_pred;     // "ALL_END"
extern const std::string cont_dummy_pred;  // "CONT_DUMMY"
extern int active_pred_n;
extern int all_end_pred_n;
extern int cont_dummy_pred_n;
extern std::set<int> unknown_relevant;
extern std::set<int> static_oneof_atoms;
extern std::vector<bool> is_dynamic;
extern std::set<int> all_unknown;
extern std::set<int> no_oneof;
extern std::set<int> in_oneof_both;
extern std::map<int, std::set<int>> x2oneof;
extern bool oneof_set;
extern const std::set<int>* dir_oneof;

// The translated problem: position i of actions_p translates actions[i].
extern std::vector<Act> actions_p;
extern std::vector<Act> observations_p;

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
