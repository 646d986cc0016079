#include "grounding/atom_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <strings.h>
#include <unordered_map>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/formula_atoms.h"
#include "grounding/run_state.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

AtomTableGlobals atom_table_globals;

namespace {

// Pre-generation numbers every atom of every declared predicate; most of
// them are never looked up. A predicate's atoms are kept as a block of
// numbers instead: the atom with argument digits d1..dn (each argument's
// position from the end of its candidate list) has number
// first + d1 * stride1 + ... + dn * striden, the order in which they would
// have been entered one by one. Entries are made only for atoms asked for
// by number or by entry.

struct block_t {
  int predicate = 0;
  int first = 0;                          // number of the atom with all digits 0
  int count = 0;
  std::vector<std::vector<int>> digitOf;  // per argument: object -> digit + 1, 0 = not a candidate
  std::vector<std::vector<int>> objectOf; // per argument: digit -> object
  std::vector<int> stride;
  // Per argument i and object o, at i * width + o: digit * stride + 1, or 0
  // when o is not a candidate; one flat table so a lookup stays in cache.
  std::vector<int> contribution;
  size_t width = 0;
};

// The 1021 chains are the table proper; with many atoms they get long, so a
// lookup goes through this open-addressing index instead.
// A slot keeps the start of its key, so short keys compare without touching
// the entry.
constexpr int INLINE_KEY = 4;
struct slot_t {
  unsigned hash;
  int key[INLINE_KEY];
  int idx;
  iatom_t* entry;  // null: free slot
};

// Grounding looks up hundreds of millions of keys on large problems, nearly
// all of a few predicates of small arity. Such a predicate gets a dense
// array over the object numbers (mixed radix), which answers a lookup from
// cache where the index above would miss. Only keys of the predicate's
// first seen arity with arguments in 1..objects are held there; anything
// else, and predicates whose array would be too large, use the index.
struct direct_t {
  bool decided = false;
  int arity = 0;               // arguments of the keys held
  size_t objects = 0;          // the radix the array was laid out with
  std::vector<int> idx;        // empty: this predicate uses the index
};

// Everything the table holds, for one run: reset_atom_table_state() puts a
// fresh one in place.
struct AtomTableState {
  // Entries come from blocks that are never moved or freed within a run, so
  // entry addresses stay valid until the state is reset.
  std::vector<std::unique_ptr<iatom_t[]>> entryBlocks;
  iatom_t* block = nullptr;
  size_t blockSize = 0;
  size_t blockUsed = 0;
  // Entries by atom number, in ascending number (entries are numbered as
  // they are entered).
  std::vector<std::pair<int, iatom_t*>> byNumber;
  std::vector<block_t> blocks;                     // in ascending `first`
  std::vector<atom_block_view_t> blockViews;       // by position in blocks
  unsigned blockGeneration = 0;
  std::vector<int> blockOfPredicate;               // predicate -> position in blocks + 1; 0 = none
  std::vector<char> predicateEntered;              // predicate -> some key of it was entered
  std::unordered_map<int, iatom_t*> blockEntries;  // atom number -> entry made on demand
  std::vector<slot_t> keyIndex;                    // size is a power of two
  size_t indexUsed = 0;
  std::vector<direct_t> direct;                    // by predicate number
  size_t directTotal = 0;
  std::string wordText;                            // appendAtomWord's scratch
};
AtomTableState state;
auto& block = state.block;
auto& blockSize = state.blockSize;
auto& blockUsed = state.blockUsed;
auto& byNumber = state.byNumber;
auto& blocks = state.blocks;
auto& blockViews = state.blockViews;
auto& blockGeneration = state.blockGeneration;
auto& blockOfPredicate = state.blockOfPredicate;
auto& predicateEntered = state.predicateEntered;
auto& blockEntries = state.blockEntries;
auto& keyIndex = state.keyIndex;
auto& indexUsed = state.indexUsed;
auto& direct = state.direct;
auto& directTotal = state.directTotal;

// Number of `key` (of `len` entries, terminator included) when a block
// holds it, else 0.
int blockNumber(const int* key, int len) {
  int pred = key[0];
  if (pred < 1 || static_cast<size_t>(pred) >= blockOfPredicate.size()) return 0;
  int b = blockOfPredicate[static_cast<size_t>(pred)];
  if (b == 0) return 0;
  const block_t& bl = blocks[static_cast<size_t>(b - 1)];
  if (static_cast<size_t>(len - 2) != bl.stride.size()) return 0;
  int number = bl.first;
  const int* row = bl.contribution.data();
  for (int i = 0; i < len - 2; ++i, row += bl.width) {
    int o = key[i + 1];
    if (o < 0 || static_cast<size_t>(o) >= bl.width || row[o] == 0) return 0;
    number += row[o] - 1;
  }
  return number;
}

iatom_t* blockEntry(const block_t& bl, int n);

const block_t* blockOfNumber(int n) {
  auto it = std::upper_bound(blocks.begin(), blocks.end(), n, [](int x, const block_t& b) { return x < b.first; });
  if (it == blocks.begin()) return nullptr;
  --it;
  return n - it->first < it->count ? &*it : nullptr;
}

unsigned fullHash(const int* key) {
  uint32_t h = 5381;
  for (int i = 0; i < ATOM_KEY_SIZE && key[i] != -1; ++i) h = h * 33u + static_cast<uint32_t>(key[i]);
  return h;
}

// The bucket hash maps many small-number keys to the same value; the index
// uses a well mixed one.
unsigned indexHash(const int* key) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < ATOM_KEY_SIZE && key[i] != -1; ++i) {
    h ^= static_cast<uint32_t>(key[i]);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  h *= 0x94D049BB133111EBull;
  h ^= h >> 29;
  return static_cast<unsigned>(h);
}

// Number of entries up to and including the terminator.
int keyLength(const int* key) {
  for (int i = 0; i < ATOM_KEY_SIZE; ++i)
    if (key[i] == -1) return i + 1;
  internal_error("atom key without terminator", __FILE__, __LINE__);
}

bool sameKey(const int* a, const int* b) {
  for (int i = 0; i < ATOM_KEY_SIZE; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == -1) return true;
  }
  return true;
}

bool slotMatches(const slot_t& s, unsigned h, const int* key) {
  if (s.hash != h) return false;
  for (int i = 0; i < INLINE_KEY; ++i) {
    if (s.key[i] != key[i]) return false;
    if (key[i] == -1) return true;
  }
  return sameKey(s.entry->parameters, key);
}

const slot_t* indexFind(unsigned h, const int* key) {
  if (keyIndex.empty()) return nullptr;
  size_t mask = keyIndex.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const slot_t& s = keyIndex[i];
    if (!s.entry) return nullptr;
    if (slotMatches(s, h, key)) return &s;
  }
}

void indexPut(unsigned h, iatom_t* e) {
  size_t mask = keyIndex.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    slot_t& s = keyIndex[i];
    if (!s.entry) {
      s.hash = h;
      for (int k = 0; k < INLINE_KEY; ++k) {
        s.key[k] = e->parameters[k];
        if (e->parameters[k] == -1) break;
      }
      s.idx = e->idx;
      s.entry = e;
      ++indexUsed;
      return;
    }
    // A key entered again replaces the older entry, as the chain (newest
    // first) would find it.
    if (slotMatches(s, h, e->parameters)) {
      s.idx = e->idx;
      s.entry = e;
      return;
    }
  }
}

void indexInsert(unsigned h, iatom_t* e) {
  if (keyIndex.empty() || 2 * (indexUsed + 1) > keyIndex.size()) {
    std::vector<slot_t> old;
    old.swap(keyIndex);
    keyIndex.assign(old.empty() ? 4096 : old.size() * 2, slot_t{});
    indexUsed = 0;
    for (const slot_t& s : old)
      if (s.entry) indexPut(s.hash, s.entry);
  }
  indexPut(h, e);
}

constexpr size_t DIRECT_MAX_SLOTS = size_t{1} << 22;
constexpr size_t DIRECT_MAX_TOTAL = size_t{1} << 25;

// The slot of `key` in its predicate's array, or null when it is not held
// there. `len` counts the terminator.
int* directSlot(const int* key, int len) {
  int pred = key[0];
  if (pred < 1) return nullptr;
  if (direct.size() <= static_cast<size_t>(pred)) direct.resize(static_cast<size_t>(pred) + 1);
  direct_t& d = direct[static_cast<size_t>(pred)];
  const size_t objects = _low_objectName.size();
  if (!d.decided) {
    d.decided = true;
    d.arity = len - 2;
    d.objects = objects;
    size_t slots = 1;
    for (int i = 0; i < d.arity && slots <= DIRECT_MAX_SLOTS; ++i) slots *= objects;
    if (objects > 0 && slots <= DIRECT_MAX_SLOTS && directTotal + slots <= DIRECT_MAX_TOTAL) {
      d.idx.assign(slots, 0);
      directTotal += slots;
    }
  }
  if (d.idx.empty() || d.arity != len - 2) return nullptr;
  if (d.objects != objects) {
    // Every entry is in the index as well; an array laid out for another
    // object count is dropped for good rather than read wrongly.
    directTotal -= d.idx.size();
    d.idx = std::vector<int>();
    return nullptr;
  }
  size_t at = 0;
  for (int i = d.arity; i >= 1; --i) {
    int o = key[i];
    if (o < 1 || static_cast<size_t>(o) > objects) return nullptr;
    at = at * objects + static_cast<size_t>(o - 1);
  }
  return &d.idx[at];
}

iatom_t* newEntry() {
  if (blockUsed == blockSize) {
    size_t n = blockSize == 0 ? 1024 : static_cast<size_t>(blockSize * 1.5);
    iatom_t* b = new (std::nothrow) iatom_t[n];
    if (!b) KOVRIN_FATAL(10);
    state.entryBlocks.emplace_back(b);
    block = b;
    blockSize = n;
    blockUsed = 0;
  }
  return &block[blockUsed++];
}

const char* tableName(const std::vector<const char*>& table, int number) {
  if (number < 1 || static_cast<size_t>(number) > table.size() || !table[number - 1]) return "";
  return table[number - 1];
}

}  // namespace

unsigned atomHashFunction(const int* key) { return fullHash(key) % ATOM_HASH_BUCKETS; }

iatom_t* readAtomHash(const int* key) {
  int len = keyLength(key);
  if (int n = blockNumber(key, len)) return blockEntry(*blockOfNumber(n), n);
  if (int* d = directSlot(key, len)) return *d ? atomByNumber(*d) : insertIntoAtomHash(key);
  if (const slot_t* s = indexFind(indexHash(key), key)) return s->entry;
  return insertIntoAtomHash(key);
}

int readAtomNumber(const int* key) {
  int len = keyLength(key);
  if (int n = blockNumber(key, len)) return n;
  if (int* d = directSlot(key, len)) return *d ? *d : insertIntoAtomHash(key)->idx;
  if (const slot_t* s = indexFind(indexHash(key), key)) return s->idx;
  return insertIntoAtomHash(key)->idx;
}

namespace {

void appendKeyName(const int* key, int len, std::string& name) {
  name += '(';
  name += tableName(_low_predicateName, key[0]);
  for (int i = 1; i < len - 1; ++i) {
    name += ' ';
    name += tableName(_low_objectName, key[i]);
  }
  name += ')';
}

void fillEntry(iatom_t* e, const int* key, int len) {
  for (int i = 0; i < ATOM_KEY_SIZE; ++i) e->parameters[i] = i < len ? key[i] : 0;
  e->name.clear();
  appendKeyName(key, len, e->name);
}

// The key of atom `n` of block `bl`; its length, terminator included.
int blockKey(const block_t& bl, int n, int* key) {
  int arity = static_cast<int>(bl.stride.size());
  key[0] = bl.predicate;
  int rest = n - bl.first;
  for (int i = 0; i < arity; ++i) {
    int digit = rest / bl.stride[static_cast<size_t>(i)];
    rest %= bl.stride[static_cast<size_t>(i)];
    key[i + 1] = bl.objectOf[static_cast<size_t>(i)][static_cast<size_t>(digit)];
  }
  key[arity + 1] = -1;
  return arity + 2;
}

void linkIntoBucket(iatom_t* e) {
  unsigned b = atomHashFunction(e->parameters);
  e->next = atomHashTable[b];
  atomHashTable[b] = e;
}

iatom_t* blockEntry(const block_t& bl, int n) {
  auto [it, fresh] = blockEntries.emplace(n, nullptr);
  if (!fresh) return it->second;
  int key[ATOM_KEY_SIZE];
  const int len = blockKey(bl, n, key);
  iatom_t* e = newEntry();
  fillEntry(e, key, len);
  e->idx = n;
  linkIntoBucket(e);
  it->second = e;
  return e;
}

}  // namespace

iatom_t* insertIntoAtomHash(const int* key) {
  int len = keyLength(key);
  iatom_t* e = newEntry();
  fillEntry(e, key, len);
  const std::string& name = e->name;

  e->idx = ++numberAtoms;
  // Numbering may have been restarted: forget entries from the old run.
  while (!byNumber.empty() && byNumber.back().first >= numberAtoms) byNumber.pop_back();
  byNumber.emplace_back(numberAtoms, e);
  if (key[0] >= 1) {
    if (predicateEntered.size() <= static_cast<size_t>(key[0])) predicateEntered.resize(static_cast<size_t>(key[0]) + 1, 0);
    predicateEntered[static_cast<size_t>(key[0])] = 1;
  }

  linkIntoBucket(e);
  indexInsert(indexHash(key), e);
  if (int* d = directSlot(key, len)) *d = e->idx;

  if (options.trace.verbose > 19) std::cout << "new atom = " << name << ", idx = " << e->idx << '\n';
  return e;
}

iatom_t* atomByNumber(int n) {
  if (n < 1 || n > numberAtoms) return nullptr;
  if (const block_t* bl = blockOfNumber(n)) return blockEntry(*bl, n);
  auto it = std::lower_bound(byNumber.begin(), byNumber.end(), n,
                             [](const std::pair<int, iatom_t*>& p, int x) { return p.first < x; });
  return it != byNumber.end() && it->first == n ? it->second : nullptr;
}

bool appendAtomName(int n, std::string& out) {
  if (n < 1 || n > numberAtoms) return false;
  if (const block_t* bl = blockOfNumber(n)) {
    int key[ATOM_KEY_SIZE];
    appendKeyName(key, blockKey(*bl, n, key), out);
    return true;
  }
  const iatom_t* e = atomByNumber(n);
  if (!e) return false;
  out += e->name;
  return true;
}

bool appendAtomWord(int n, std::string& out) {
  const size_t from = out.size();
  if (n >= 1 && n <= numberAtoms) {
    if (const block_t* bl = blockOfNumber(n)) {
      // Built from the pieces, without the parentheses.
      int key[ATOM_KEY_SIZE];
      const int len = blockKey(*bl, n, key);
      out += tableName(_low_predicateName, key[0]);
      for (int i = 1; i < len - 1; ++i) {
        out += ' ';
        out += tableName(_low_objectName, key[i]);
      }
      // A piece holding ')' ends the word there, as in the full name.
      const size_t close = out.find(')', from);
      if (close != std::string::npos) out.resize(close);
      std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), ' ', '_');
      return true;
    }
  }
  std::string& text = state.wordText;
  text.clear();
  if (!appendAtomName(n, text)) return false;
  const size_t i = (!text.empty() && text[0] == '(') ? 1 : 0;
  const size_t end = std::min(text.find(')', i), text.size());
  out.append(text, i, end - i);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), ' ', '_');
  return true;
}

int atomBlockOf(int predicate, int arity) {
  if (predicate < 1 || static_cast<size_t>(predicate) >= blockOfPredicate.size()) return 0;
  int b = blockOfPredicate[static_cast<size_t>(predicate)];
  if (b == 0 || static_cast<size_t>(arity) != blocks[static_cast<size_t>(b - 1)].stride.size()) return 0;
  return b;
}

const std::vector<atom_block_view_t>& atomBlockViews() { return blockViews; }

unsigned atomBlockGeneration() { return blockGeneration; }

bool blockCovers(int predicate, int arity, int argument, int object) {
  if (predicate < 1 || static_cast<size_t>(predicate) >= blockOfPredicate.size()) return false;
  int b = blockOfPredicate[static_cast<size_t>(predicate)];
  if (b == 0) return false;
  const block_t& bl = blocks[static_cast<size_t>(b - 1)];
  if (static_cast<size_t>(arity) != bl.stride.size() || argument < 0 || argument >= arity) return false;
  if (object < 0 || static_cast<size_t>(object) >= bl.width) return false;
  return bl.contribution[static_cast<size_t>(argument) * bl.width + static_cast<size_t>(object)] != 0;
}

void clearAtomHashBuckets() {
  for (iatom_t*& b : atomHashTable) b = nullptr;
  std::fill(keyIndex.begin(), keyIndex.end(), slot_t{});
  indexUsed = 0;
  direct.clear();
  directTotal = 0;
  blocks.clear();
  blockViews.clear();
  ++blockGeneration;
  blockOfPredicate.clear();
  predicateEntered.clear();
  blockEntries.clear();
}

namespace {

// The objects a declaration parameter ranges over, in objects table order:
// untyped parameters take untyped objects, typed ones objects of their type.
std::vector<idList_t*> admissible(idList_t* var) {
  std::vector<idList_t*> out;
  for (const auto& [name, o] : objects) {
    if (!o) continue;
    if (!var->type ? !o->type : (o->type && isOfType(o->type, var->type))) out.push_back(o);
  }
  return out;
}

// Numbers the atoms of a predicate as a block without entering them. Not
// done when the enumeration would meet a key twice (a repeated parameter
// name), when keys of the predicate were entered before, or when every new
// atom is to be traced.
bool addBlock(int pred, const std::vector<std::vector<int>>& candidates, const std::vector<size_t>& source) {
  size_t n = candidates.size();
  if (n == 0 || pred < 1 || options.trace.verbose > 19) return false;
  for (size_t i = 0; i < n; ++i)
    if (source[i] != i) return false;
  if (static_cast<size_t>(pred) < predicateEntered.size() && predicateEntered[static_cast<size_t>(pred)]) return false;
  if (static_cast<size_t>(pred) < blockOfPredicate.size() && blockOfPredicate[static_cast<size_t>(pred)]) return false;
  block_t bl;
  bl.predicate = pred;
  bl.first = numberAtoms + 1;
  bl.stride.assign(n, 0);
  long long count = 1;
  for (size_t i = n; i-- > 0;) {
    bl.stride[i] = static_cast<int>(count);
    count *= static_cast<long long>(candidates[i].size());
    if (count > INT_MAX - static_cast<long long>(numberAtoms)) return false;  // cannot be numbered in an int
  }
  bl.count = static_cast<int>(count);
  bl.digitOf.resize(n);
  bl.objectOf.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const std::vector<int>& c = candidates[i];
    for (size_t j = c.size(); j-- > 0;) {
      int o = c[j];
      if (o < 0) return false;
      std::vector<int>& d = bl.digitOf[i];
      if (d.size() <= static_cast<size_t>(o)) d.resize(static_cast<size_t>(o) + 1, 0);
      if (d[static_cast<size_t>(o)]) return false;  // an object listed twice
      bl.objectOf[i].push_back(o);
      d[static_cast<size_t>(o)] = static_cast<int>(bl.objectOf[i].size());
    }
  }
  for (const std::vector<int>& d : bl.digitOf) bl.width = std::max(bl.width, d.size());
  bl.contribution.assign(n * bl.width, 0);
  for (size_t i = 0; i < n; ++i)
    for (size_t o = 0; o < bl.digitOf[i].size(); ++o)
      if (int d = bl.digitOf[i][o]) bl.contribution[i * bl.width + o] = (d - 1) * bl.stride[i] + 1;
  bl.digitOf.clear();
  if (blockOfPredicate.size() <= static_cast<size_t>(pred)) blockOfPredicate.resize(static_cast<size_t>(pred) + 1, 0);
  blocks.push_back(std::move(bl));
  // The contribution table keeps its storage when `blocks` grows.
  const block_t& added = blocks.back();
  blockViews.push_back({added.first, static_cast<int>(added.width), added.contribution.data()});
  blockOfPredicate[static_cast<size_t>(pred)] = static_cast<int>(blocks.size());
  numberAtoms += blocks.back().count;
  return true;
}

// Enters the atoms of one predicate in the order the list of its instances
// (instantiateFormula) holds them: the reverse of the enumeration with the
// first parameter slowest, i.e. every candidate list walked backwards.
void generatePredicateAtoms(formula_t* decl) {
  std::vector<idList_t*> vars;
  for (idList_t* v = decl->atomic.args; v; v = v->next) vars.push_back(v);
  size_t n = vars.size();
  std::vector<std::vector<int>> candidates(n);
  std::vector<idList_t*> last(n);
  for (size_t k = 0; k < n; ++k) {
    std::vector<idList_t*> objs = admissible(vars[k]);
    if (objs.empty()) return;
    for (idList_t* o : objs) candidates[k].push_back(o->id);
    last[k] = objs.back();
  }
  if (n > static_cast<size_t>(ATOM_KEY_SIZE - 2)) {
    // Too wide for a key: the lookup of the first instance reports it. Only
    // that instance is built; the whole product can be astronomically large.
    std::vector<instantiation_t> bindings(n);
    instantiation_t* inst = nullptr;
    for (size_t k = 0; k < n; ++k) {
      bindings[k] = instantiation_t{vars[k], last[k], inst};
      inst = &bindings[k];
    }
    atomId(copyReplaceFormula(decl, inst), nullptr);
    return;
  }
  // An argument takes the value of the last parameter of its name.
  std::vector<size_t> source(n);
  for (size_t i = 0; i < n; ++i) {
    source[i] = i;
    for (size_t j = n; j-- > 0;)
      if (strcasecmp(vars[j]->name.c_str(), vars[i]->name.c_str()) == 0) {
        source[i] = j;
        break;
      }
  }
  if (addBlock(decl->atomic.id, candidates, source)) return;
  int key[ATOM_KEY_SIZE];
  key[0] = decl->atomic.id;
  key[n + 1] = -1;
  std::vector<size_t> at(n, 0);  // position from the end of each list
  for (;;) {
    for (size_t i = 0; i < n; ++i) {
      const std::vector<int>& c = candidates[source[i]];
      key[i + 1] = c[c.size() - 1 - at[source[i]]];
    }
    readAtomNumber(key);
    size_t k = n;
    while (k > 0 && ++at[k - 1] == candidates[k - 1].size()) at[--k] = 0;
    if (k == 0) return;
  }
}

}  // namespace

void generateAtoms() {
  for (const auto& [name, decl] : predicates) {
    if (!decl || decl->atomic.equal) continue;
    generatePredicateAtoms(decl);
  }
}

void reset_atom_table_state() {
  state = AtomTableState{};
  atom_table_globals = AtomTableGlobals{};
}
