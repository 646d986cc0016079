/*
 * Renders numbers and literal sets as trace text, each set in its own ascending order, so negative
 * literals come first.
 */
#include "model/literal_text.h"

#include "model/instance_db.h"

std::string int2str(int i) { return std::to_string(i); }

std::string set2str(const std::set<int>& s) {
  std::string out = "(";
  for (int x : s) {
    out += std::to_string(x);
    out += ',';
  }
  out += ')';
  return out;
}

std::string set_atoms2str(const std::set<int>& s) {
  std::string out = "(";
  for (int x : s) {
    // Literal -3 takes its name from atoms[3] but still prints as (-3).
    size_t a = static_cast<size_t>(x < 0 ? -static_cast<long>(x) : x);
    if (a < atoms.size()) out += atoms[a];
    out += '(';
    out += std::to_string(x);
    out += "), ";
  }
  out += ')';
  return out;
}
