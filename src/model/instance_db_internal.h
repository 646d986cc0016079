// Helpers shared by the passes that fill the instance database
// (instance_db.cpp runs them: initial_situation.cpp, ground_actions.cpp,
// goal.cpp) and the names of ground actions (action_names.cpp). Internal to
// src/model.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "grounding/reachability.h"

namespace instance_build {

inline int abs_lit(int l) { return l < 0 ? -l : l; }

template <class Set>
bool complementary_pair(const Set& s) {
  for (int l : s)
    if (l > 0 && s.count(-l)) return true;
  return false;
}

// Atoms looked up for the first time by a query get numbers beyond the
// current end of r2a; they have no instance number.
void cover_atom_numbers();

// Maps literals into the instance numbering; a literal without an instance
// number has been reported by trans_and_add and ends the run.
void translate(const std::set<int>& src, std::set<int>& dst, bool print);

// Literals marked by atom and sign, entered into an ordered set at once.
class LiteralMarks {
 public:
  void add(int l) {
    std::vector<char>& mark = l < 0 ? neg_ : pos_;
    const size_t a = static_cast<size_t>(l < 0 ? -static_cast<long long>(l) : l);
    if (a >= mark.size()) mark.resize(std::max(a + 1, 2 * mark.size()), 0);
    mark[a] = 1;
  }
  void insert_into(std::set<int>& out) const {
    auto hint = out.begin();
    for (size_t a = neg_.size(); a-- > 1;)
      if (neg_[a]) hint = std::next(out.insert(hint, -static_cast<int>(a)));
    if (!pos_.empty() && pos_[0]) hint = std::next(out.insert(hint, 0));
    for (size_t a = 1; a < pos_.size(); ++a)
      if (pos_[a]) hint = std::next(out.insert(hint, static_cast<int>(a)));
  }

 private:
  std::vector<char> pos_, neg_;
};

// "(" schema and its arguments separated by blanks ")", for traces.
std::string operator_text(const grounded_schema_t& g);

// The schema and its arguments joined by '_', blanks within them as well.
std::string action_name(const grounded_schema_t& g);

// A piece of an action name: a schema or object name, measured once.
struct NamePiece {
  const char* text = nullptr;
  size_t length = 0;
  bool blank = false;
};

// action_name for the many operators of one pass: the pieces are measured
// once per schema and object.
class ActionNames {
 public:
  std::string operator()(const grounded_schema_t& g);

 private:
  std::vector<NamePiece> schemas_, objects_;

  template <class Text>
  const NamePiece& piece(std::vector<NamePiece>& cache, size_t i, Text text);
};

// Names of the copies made for the disjuncts of a precondition: the action's
// name and "_DISJ" k, lengthened while the name is taken by another ground
// action or copy.
struct CopyNames {
  bool filled = false;
  std::unordered_set<std::string> taken;

  std::string make(const std::string& base, int k);
};

// The passes of initInstanceDB, in this order: the initial situation numbers
// the atoms the others translate into.
void build_initial_situation(const std::vector<int>& reachable);
void build_actions(const std::vector<int>& reachable_list);
void build_goal();

}  // namespace instance_build
