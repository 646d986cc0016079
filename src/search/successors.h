// Applicable actions of a state and the states they lead to.
//
// Each action with a positive precondition watches one of its atoms, the one
// true initially least and then watched by fewest actions; the applicable
// actions of s are found by checking only the actions watching a true atom of
// s (a bit mask skips the atoms nobody watches) plus those without positive
// precondition. A query thus costs one pass over the state's words plus a
// full precondition check of each action whose watched atom holds, instead of
// one check per action of the task. The result comes out in increasing
// order through a bit per action, read back over the words touched only.
//
// Applying action a costs one copy of the state plus a check of every rule
// of a, most of which stop at their first condition atom, kept in an array of
// its own (4 bytes per rule); no allocation once the scratch buffer has grown.
#pragma once
#include <cstdint>
#include <vector>

#include "search/state_registry.h"
#include "search/task.h"

namespace search {

class SuccessorGenerator {
 public:
  explicit SuccessorGenerator(const Task& task);

  // The actions applicable in s, in increasing order, into out (cleared).
  void applicable(const Word* s, std::vector<uint32_t>& out);
  // The state reached from s by action a (applicable in s) into next.
  void apply(const Word* s, uint32_t a, Word* next);
  bool is_goal(const Word* s) const { return holds(s, task_.goal_pos(), task_.goal_neg()); }

  size_t words() const { return words_; }
  size_t bytes() const {
    return (watch_begin_.capacity() + watchers_.capacity() + unwatched_.capacity() + found_words_.capacity() +
            fired_.capacity() + first_cond_.capacity()) * sizeof(uint32_t) + (watched_mask_.capacity() + found_.capacity()) * sizeof(Word);
  }

 private:
  const Task& task_;
  size_t words_;
  std::vector<uint32_t> watch_begin_;  // per atom, into watchers_, plus the end
  std::vector<uint32_t> watchers_;
  std::vector<Word> watched_mask_;     // atoms with at least one watcher
  std::vector<uint32_t> unwatched_;    // actions without positive precondition
  static constexpr Atom kNoAtom = 0xffffffffu;
  std::vector<Atom> first_cond_;       // per rule, its first positive condition atom
  std::vector<Word> found_;            // scratch of applicable: a bit per action
  std::vector<uint32_t> found_words_;  // its non-zero words
  std::vector<uint32_t> fired_;        // scratch of apply
};

}  // namespace search
