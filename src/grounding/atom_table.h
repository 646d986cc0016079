// The ground atom table: numbers and names of ground atoms, and text helpers.
#pragma once
#include <set>
#include <string>
#include <vector>

constexpr int ATOM_KEY_SIZE = 20;  // predicate, up to 18 arguments, terminator -1
constexpr int ATOM_HASH_BUCKETS = 1021;

struct iatom_t {
  int idx = 0;
  std::string name;
  int parameters[ATOM_KEY_SIZE] = {};
  iatom_t* next = nullptr;
};

// The table's public part; the rest lives in atom_table.cpp. Both hold
// for one run, until reset_atom_table_state() (grounding/run_state.h).
struct AtomTableGlobals {
  iatom_t* atomHashTable[ATOM_HASH_BUCKETS] = {};
  int numberAtoms = 0;
};
extern AtomTableGlobals atom_table_globals;
inline auto& atomHashTable = atom_table_globals.atomHashTable;
inline auto& numberAtoms = atom_table_globals.numberAtoms;

unsigned atomHashFunction(const int* key);
iatom_t* readAtomHash(const int* key);
iatom_t* insertIntoAtomHash(const int* key);
// readAtomHash(key)->idx without reading the entry.
int readAtomNumber(const int* key);
// Entry of atom number n (1..numberAtoms).
iatom_t* atomByNumber(int n);
// Appends the name of atom number n, as atomByNumber(n)->name, without
// making an entry for it; false when there is no such atom.
bool appendAtomName(int n, std::string& out);
// The same name as one word: what lies between the opening parenthesis and
// the first closing one, blanks turned into '_' ("(AT R1 L2)" -> "AT_R1_L2").
bool appendAtomWord(int n, std::string& out);
// Whether `object` is a candidate of argument `argument` (0-based) of the
// block that numbers the `arity`-place atoms of `predicate`: a key built so
// is then numbered without being entered.
bool blockCovers(int predicate, int arity, int argument, int object);
// The numbering of a block of atoms, for callers that number many keys of
// one predicate: a key's number is first + the sum over its arguments i of
// contribution[i * width + object] - 1, when every object is below width
// and every term is positive; otherwise the block does not hold the key.
struct atom_block_view_t {
  int first = 0;
  int width = 0;
  const int* contribution = nullptr;
};
// Position + 1 in atomBlockViews() of the block numbering the `arity`-place
// atoms of `predicate`, 0 for none.
int atomBlockOf(int predicate, int arity);
const std::vector<atom_block_view_t>& atomBlockViews();
// Changes whenever the blocks are dropped, which makes positions and views
// taken before stale.
unsigned atomBlockGeneration();
void clearAtomHashBuckets();
void generateAtoms();
