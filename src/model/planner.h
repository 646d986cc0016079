// Ground and translated actions, conditional effects and observation branches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/literal_set.h"
#include "model/comment.h"

// Appends the text of one translated literal to a buffer.
using LitAppender = void (*)(std::string& out, int lit);

class When {
 public:
  LiteralSet prec;
  LiteralSet eff;
  size_t father = 0;
  size_t index = 0;
  Comment comment;
  bool used = true;

  void clear();
  void dump(std::ostream& out) const;
  void dump() const;
  // Writes the effect as PDDL; `name_l` prints one translated literal.
  void dumpPDDL(std::ostream& outd, std::string (*name_l)(int), const std::string& ind);
  // The same text, appended to `out`.
  void dumpPDDL(std::string& out, LitAppender lit, std::string_view ind) const;
};
std::ostream& operator<<(std::ostream& out, const When& w);

// Positions of rules by the hash of their condition, for an action with many
// rules: open addressing in one array, as a node per rule costs an
// allocation and a cache miss per lookup. Positions are added in ascending
// order, and equal hashes are found in that order.
class ConditionIndex {
 public:
  // Calls match(pos) for each position added with this hash, in order,
  // until it returns true; returns that position or `none`.
  static constexpr size_t none = static_cast<size_t>(-1);
  template <class Match>
  size_t find(size_t hash, Match match) const {
    if (slots_.empty()) return none;
    const size_t mask = slots_.size() - 1;
    for (size_t j = hash & mask;; j = (j + 1) & mask) {
      const uint32_t pos1 = slots_[j];
      if (pos1 == 0) return none;
      if (hashes_[pos1 - 1] == hash && match(static_cast<size_t>(pos1 - 1))) return pos1 - 1;
    }
  }
  // Adds the next position, hashes_.size(), with this hash.
  void add(size_t hash);

 private:
  std::vector<size_t> hashes_;   // by position
  std::vector<uint32_t> slots_;  // 1 + position; 0 marks an empty slot
  void place(size_t pos);
};

// The conditional effects of an action, at most one per condition: adding a
// rule whose condition is already there joins it into that rule. Conditions
// are not changed once added.
class Conds {
 public:
  std::vector<When> conds;

  Conds() = default;
  Conds(const Conds& o) : conds(o.conds) {}
  Conds(Conds&&) noexcept = default;
  Conds& operator=(const Conds& o) {
    if (this != &o) {
      conds = o.conds;
      by_condition_.reset();
    }
    return *this;
  }
  Conds& operator=(Conds&&) noexcept = default;

  void addWhen(When& wo, int index);
  // The same, taking over the rule's sets when it starts a new entry.
  void addWhen(When&& wo, int index);
  size_t size() const { return conds.size(); }
  When& operator[](size_t i) { return conds[i]; }
  const When& operator[](size_t i) const { return conds[i]; }
  When& back() { return conds.back(); }
  std::vector<When>::iterator begin() { return conds.begin(); }
  std::vector<When>::iterator end() { return conds.end(); }
  std::vector<When>::const_iterator begin() const { return conds.begin(); }
  std::vector<When>::const_iterator end() const { return conds.end(); }
  void clear();
  // Position of the rule with condition `prec`, or npos.
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t index_of(const LiteralSet& prec) const;

 private:
  // Few rules are searched in place; many get a hash index, built on demand.
  static constexpr size_t kIndexFrom = 8;
  std::unique_ptr<ConditionIndex> by_condition_;

  bool join_equal_condition(const When& wo);
  void note_added();
};

class Act {
 public:
  size_t index = 0;
  size_t ground = 0;
  std::string name;
  bool is_observation = false;
  float cost = 1.0f;
  LiteralSet prec;
  LiteralSet eff;
  Conds conds;
  std::vector<std::pair<LiteralSet, Conds>> branch_eff;

  void addWhen(When& w);
  void addWhen(When&& w);
  void addBranch(const LiteralSet& eff, Conds& c);
  void clear();
  void dump(std::ostream& out) const;
  // `always_true` is a literal that holds in every state: the effect of an
  // observation without deterministic effects.
  void dumpPDDL(std::ostream& outd, std::string (*name_l)(int), unsigned ind, bool obs_nondeter, bool obs_determ,
                bool costs, int always_true);
  // The same text, appended to `out` (costs are never written).
  void dumpPDDL(std::string& out, LitAppender lit, unsigned ind, bool obs_nondeter, bool obs_determ,
                int always_true) const;
};
std::ostream& operator<<(std::ostream& out, const Act& a);

// Fetches an action ahead of a walk over a large array of them: the
// hardware's own fetching stops at page boundaries.
inline void prefetch_act(const Act& a) {
  const char* p = reinterpret_cast<const char*>(&a);
  for (size_t b = 0; b < sizeof(Act); b += 64) __builtin_prefetch(p + b);
}

// Writes z blanks.
void di(std::ostream& o, unsigned z);
