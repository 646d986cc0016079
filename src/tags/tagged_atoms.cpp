#include "tags/tagged_atoms.h"

#include <algorithm>
#include <charconv>
#include <bit>
#include <cstdint>
#include <iostream>
#include <vector>

#include "base/options.h"
#include "grounding/reachability.h"
#include "knowledge/knowledge_atoms.h"
#include "model/instance_db.h"
#include "tags/relevance.h"
#include "tags/tag_computation.h"

namespace t0c {

namespace {

// An open-addressing table from nonzero ints to ints: one probe sequence in
// a flat array instead of a node per entry.
class FlatIntMap {
 public:
  const int* find(int key) const {
    if (size_ == 0) return nullptr;
    for (size_t i = slot(key);; i = (i + 1) & mask_) {
      if (slots_[i].key == key) return &slots_[i].value;
      if (slots_[i].key == 0) return nullptr;
    }
  }
  void emplace(int key, int value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    size_t i = slot(key);
    for (; slots_[i].key != 0; i = (i + 1) & mask_)
      if (slots_[i].key == key) return;
    slots_[i] = Slot{key, value};
    ++size_;
  }
  void erase(int key) {
    if (size_ == 0) return;
    size_t i = slot(key);
    for (; slots_[i].key != key; i = (i + 1) & mask_)
      if (slots_[i].key == 0) return;
    // Backward shift: the entries after the hole that may move into it do.
    for (size_t j = (i + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
      const size_t home = slot(slots_[j].key);
      if (((j - home) & mask_) >= ((j - i) & mask_)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i].key = 0;
    --size_;
  }

 private:
  struct Slot {
    int key = 0;
    int value = 0;
  };
  size_t slot(int key) const { return (static_cast<uint32_t>(key) * 0x9e3779b9u) >> shift_; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t n = old.empty() ? 8 : 2 * old.size();
    slots_.assign(n, Slot{});
    mask_ = static_cast<uint32_t>(n - 1);
    shift_ = 32 - std::countr_zero(n);
    size_ = 0;
    for (const Slot& s : old)
      if (s.key != 0) emplace(s.key, s.value);
  }

  std::vector<Slot> slots_;
  uint32_t size_ = 0;
  uint32_t mask_ = 0;
  int shift_ = 31;
};

inline size_t cache_slot(int l) { return l < 0 ? 2 * static_cast<size_t>(-static_cast<long>(l)) + 1 : 2 * static_cast<size_t>(l); }

// Ints by (literal, tag literal), a table per literal: the lookups of a rule
// stay within the few tables of its literals instead of spreading over one
// table of millions of entries.
class ByLiteral {
 public:
  const int* find(int l, int x) const {
    const size_t i = cache_slot(l);
    return i < rows_.size() ? rows_[i].find(x) : nullptr;
  }
  void emplace(int l, int x, int value) {
    const size_t i = cache_slot(l);
    if (i >= rows_.size()) rows_.resize(std::max(i + 1, 2 * rows_.size()));
    rows_[i].emplace(x, value);
  }
  void erase(int l, int x) {
    const size_t i = cache_slot(l);
    if (i < rows_.size()) rows_[i].erase(x);
  }
  void clear() { std::vector<FlatIntMap>().swap(rows_); }

 private:
  std::vector<FlatIntMap> rows_;
};

// The lookup tables of tagged atoms; they live as tag_state does and
// reset_tagged_atoms gives them their value at program start.
struct TaggedAtomTables {
  // K l/{x} by (l, x), valid while {x} is a tag of l: single-literal tags
  // are by far the most asked for.
  ByLiteral single_tag_atoms;
  // Every translated atom by (literal, tag): single tags by literal and tag
  // literal, longer ones (rare) by literal and tag.
  ByLiteral single_tag_numbers;
  std::map<int, std::map<std::set<int>, int>> long_tag_numbers;
  bool single_cache_on = false;
  std::vector<SingleTags> single_cache;  // by literal: 2a for a, 2a+1 for -a
};
TaggedAtomTables tagged_atom_tables;
auto& single_tag_atoms = tagged_atom_tables.single_tag_atoms;
auto& single_tag_numbers = tagged_atom_tables.single_tag_numbers;
auto& long_tag_numbers = tagged_atom_tables.long_tag_numbers;
auto& single_cache_on = tagged_atom_tables.single_cache_on;
auto& single_cache = tagged_atom_tables.single_cache;

// Keeps a built entry of l in step with the tag {x} just asked for (maybe
// added), whose atom is `number`.
void note_single(int l, int x, int number) {
  const size_t i = cache_slot(l);
  if (i >= single_cache.size() || !single_cache[i].built) return;
  SingleTags& st = single_cache[i];
  const auto at = std::lower_bound(st.xs.begin(), st.xs.end(), x);
  const auto p = at - st.xs.begin();
  if (at != st.xs.end() && *at == x) {
    st.nums[static_cast<size_t>(p)] = number;
    return;
  }
  st.xs.insert(at, x);
  st.nums.insert(st.nums.begin() + p, number);
  st.rel.insert(st.rel.begin() + p, 0);
}

// The same for a longer tag.
void note_long(int l) {
  const size_t i = cache_slot(l);
  if (i < single_cache.size() && single_cache[i].built) single_cache[i].all_single = false;
}

inline int atom_of(int l) { return l < 0 ? -l : l; }

inline bool contains(const std::set<int>& big, const std::set<int>& small) {
  return small.empty() || std::includes(big.begin(), big.end(), small.begin(), small.end());
}

// Knowledge under the assumptions of the contingent extension. Runs with M
// atoms but without the M0 copy leave the M0 atoms out.
template <class Set>
void contingent_support(int e, Set& eff) {
  if (options.contingent.m) eff.insert(m(e));
  if (options.contingent.k0 && options.contingent.k0_prop && static_atoms.count(atom_of(e))) {
    eff.insert(k0(e));
    if (options.contingent.m && m0_base >= 0) eff.insert(m0(e));
  }
}

template <class Set>
void contingent_cancellation(int e, Set& eff) {
  if (options.contingent.m) eff.insert(-m(-e));
  if (options.contingent.k0 && options.contingent.k0_prop && static_atoms.count(atom_of(e))) {
    eff.insert(-k0(-e));
    if (options.contingent.m && m0_base >= 0) eff.insert(-m0(-e));
  }
}

}  // namespace

namespace {

// The start of every tagged atom's name: "k" or "kn", "_", the atom of l,
// "__"; with room for `more` characters after it.
std::string lxi_head(int l, size_t more = 0) {
  const std::string& atom = atoms[static_cast<size_t>(atom_of(l))];
  std::string name;
  name.reserve(3 + atom.size() + 2 + more);
  name += l < 0 ? "kn_" : "k_";
  name += atom;
  name += "__";
  return name;
}

void append_tag_literal(std::string& name, int x) {
  name += x < 0 ? "_-" : "_";
  name += atoms[static_cast<size_t>(atom_of(x))];
}

}  // namespace

std::string get_name_lxi(int l, const std::set<int>& t) {
  std::string name = lxi_head(l);
  if (t.size() > 3) {
    auto it = tag2val.find(t);
    if (it == tag2val.end()) it = tag2val.emplace(t, tagval++).first;
    name += "tag_" + std::to_string(it->second);
    return name;
  }
  for (int x : t) append_tag_literal(name, x);
  return name;
}

namespace {

int new_tagged_atom(std::string name) {
  atoms_p.push_back(std::move(name));
  const int number = static_cast<int>(atoms_p.size()) - 1;
  // One write per line: hundreds of thousands of atoms are traced.
  static std::string line;
  line.clear();
  char digits[16];
  line.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
  line += " = ";
  line += atoms_p.back();
  line += '\n';
  std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  return number;
}

// K l/{x} for {x} already a tag of l. A caller that keeps the cache entry
// of l itself, knowing where x sits in it, passes note = false.
int tagged_single_known(int l, int x, bool note = true) {
  if (const int* hit = single_tag_atoms.find(l, x)) return *hit;
  const int key = options.tags.initial_models ? atom_of(l) : l;
  const int sign = options.tags.initial_models && l < 0 ? -1 : 1;
  int number = 0;
  if (const int* known = single_tag_numbers.find(key, x)) {
    number = *known;
  } else {
    // get_name_lxi for the tag {x}, without making the set
    std::string name = lxi_head(key, 2 + atoms[static_cast<size_t>(atom_of(x))].size());
    append_tag_literal(name, x);
    number = new_tagged_atom(std::move(name));
    single_tag_numbers.emplace(key, x, number);
  }
  single_tag_atoms.emplace(l, x, sign * number);
  if (note && single_cache_on) note_single(l, x, sign * number);
  return sign * number;
}

}  // namespace

int tagged_t0c(int l, const std::set<int>& t) {
  if (t.empty()) return k(l);
  if (t.size() == 1) {
    if (const int* hit = single_tag_atoms.find(l, *t.begin())) return *hit;
    tags[l].insert(t);
    return tagged_single_known(l, *t.begin());
  }
  tags[l].insert(t);
  const int key = options.tags.initial_models ? atom_of(l) : l;
  const int sign = options.tags.initial_models && l < 0 ? -1 : 1;
  std::map<std::set<int>, int>& by_tag = long_tag_numbers[key];
  auto it = by_tag.find(t);
  if (it == by_tag.end()) it = by_tag.emplace(t, new_tagged_atom(get_name_lxi(key, t))).first;
  const int number = it->second;
  if (single_cache_on) note_long(l);
  return sign * number;
}

int made_tagged_single(int l, int x) {
  const int* hit = single_tag_atoms.find(l, x);
  return hit != nullptr ? *hit : 0;
}

void begin_single_tags() {
  single_cache.clear();
  single_cache_on = true;
}

void end_single_tags() {
  single_cache_on = false;
  std::vector<SingleTags>().swap(single_cache);
}

const SingleTags& single_tags(int l) {
  const size_t i = cache_slot(l);
  if (i >= single_cache.size()) single_cache.resize(std::max(i + 1, 2 * single_cache.size()));
  SingleTags& st = single_cache[i];
  if (!st.built) {
    st.built = true;
    const std::set<std::set<int>>& ts = tags_of(l);
    st.xs.reserve(ts.size());
    for (const std::set<int>& t : ts) {
      if (t.size() != 1) {
        st.all_single = false;
        break;
      }
      st.xs.push_back(*t.begin());
    }
    st.nums.assign(st.xs.size(), 0);
    st.rel.assign(st.xs.size(), 0);
  }
  return st;
}

SingleCursor single_cursor(int l) {
  single_tags(l);
  return SingleCursor{l, &single_cache[cache_slot(l)], 0};
}

int known_single_at(SingleCursor& c, int x) {
  SingleTags& st = *c.row;
  const size_t n = st.xs.size();
  while (c.pos < n && st.xs[c.pos] < x) ++c.pos;
  if (c.pos < n && st.xs[c.pos] == x) {
    // Rules of many effects ask about the same tags of the same literal:
    // relevance is decided once per tag of the row.
    if (st.rel[c.pos] == 0) st.rel[c.pos] = relevant_to(x, c.l) ? 1 : 2;
    if (st.rel[c.pos] == 2) return k(c.l);
    if (st.nums[c.pos] == 0) {
      const int number = tagged_single_known(c.l, x, false);
      st.nums[c.pos] = number;
    }
    return st.nums[c.pos];
  }
  if (!relevant_to(x, c.l)) return k(c.l);
  // Enters x at c.pos, with its atom.
  const int number = tagged_t0c(c.l, std::set<int>{x});
  st.nums[c.pos] = number;
  st.rel[c.pos] = 1;
  return number;
}

void calc_ramifications(int e, const std::set<int>& tag_e, std::set<std::set<int>>& ramifications) {
  for (const std::set<int>& t : tags_of(e))
    if (contains(t, tag_e)) ramifications.insert(t);
}

namespace {

template <class Set>
void prop_support_into(int e, const std::set<int>& tag, Set& eff, bool do_cancel) {
  for (const std::set<int>& t : tags_of(e))
    if (contains(t, tag)) eff.insert(tagged_t0c(e, t));
  if (do_cancel)
    for (const std::set<int>& t : tags_of(-e))
      if (contains(t, tag)) eff.insert(-tagged_t0c(-e, t));
  if (options.contingent.enabled && tag.empty()) contingent_support(e, eff);
}

}  // namespace

void prop_support(int e, const std::set<int>& tag, LiteralSet& eff, bool do_cancel) {
  prop_support_into(e, tag, eff, do_cancel);
}

void prop_support(int e, const std::set<int>& tag, std::set<int>& eff, bool do_cancel) {
  prop_support_into(e, tag, eff, do_cancel);
}

void prop_cancellation(int e, const std::set<int>& tag, LiteralSet& eff) {
  if (options.tags.simple_cancellation && !options.tags.initial_models)
    for (const std::set<int>& t : tags_of(-e)) eff.insert(-tagged_t0c(-e, t));
  eff.insert(-tagged_t0c(-e, emptytag));
  if (options.contingent.enabled && tag.empty()) contingent_cancellation(e, eff);
}

void forget_tag(int l, const std::set<int>& t) {
  if (t.size() == 1) single_tag_atoms.erase(l, *t.begin());
}

void reset_tagged_atoms() {
  tagged_atom_tables = TaggedAtomTables{};
  tag2val.clear();
  tagval = 1;
}

}  // namespace t0c
