// The names of ground actions: the schema and its arguments joined by '_',
// names of the copies made for a disjunctive precondition, and the text of
// an operator for traces. Names are made once per action; ActionNames
// measures each schema and object name once for a whole pass.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/errors.h"
#include "grounding/reachability.h"
#include "model/instance_db.h"
#include "model/instance_db_internal.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"

namespace instance_build {

namespace {

const char* schema_name(int s) {
  if (s >= 0 && static_cast<size_t>(s) < _low_schemaName.size() && _low_schemaName[s]) return _low_schemaName[s];
  return _low_schemaTable[s]->name.c_str();
}

const char* object_name(int o) {
  if (o >= 1 && static_cast<size_t>(o) <= _low_objectName.size() && _low_objectName[o - 1])
    return _low_objectName[o - 1];
  return "";
}

NamePiece name_piece(const char* text) {
  const size_t length = std::strlen(text);
  return {text, length, std::memchr(text, ' ', length) != nullptr};
}

// The pieces joined by '_', blanks within them made '_' as well; sized once,
// as most names outgrow the inline buffer of a string.
std::string join_name(const NamePiece* pieces, size_t n) {
  size_t total = n - 1;
  bool blank = false;
  for (size_t i = 0; i < n; ++i) {
    total += pieces[i].length;
    blank = blank || pieces[i].blank;
  }
  std::string s;
  s.reserve(total);
  s.append(pieces[0].text, pieces[0].length);
  for (size_t i = 1; i < n; ++i) {
    s += '_';
    s.append(pieces[i].text, pieces[i].length);
  }
  if (blank)
    for (char& c : s)
      if (c == ' ') c = '_';
  return s;
}

}  // namespace

// "(" schema and its arguments separated by blanks ")".
std::string operator_text(const grounded_schema_t& g) {
  std::string s = "(";
  s += schema_name(g.schema_);
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) {
    s += ' ';
    s += object_name(g.parameters_[i]);
  }
  return s + ")";
}

// The schema and its arguments joined by '_', blanks within them as well.
std::string action_name(const grounded_schema_t& g) {
  NamePiece pieces[20];
  size_t n = 0;
  pieces[n++] = name_piece(schema_name(g.schema_));
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) pieces[n++] = name_piece(object_name(g.parameters_[i]));
  return join_name(pieces, n);
}

template <class Text>
const NamePiece& ActionNames::piece(std::vector<NamePiece>& cache, size_t i, Text text) {
  if (i >= cache.size()) cache.resize(i + 1);
  NamePiece& p = cache[i];
  if (!p.text) p = name_piece(text());
  return p;
}

std::string ActionNames::operator()(const grounded_schema_t& g) {
  // Copies: a later lookup may grow the cache.
  NamePiece pieces[20];
  size_t n = 0;
  pieces[n++] = piece(schemas_, static_cast<size_t>(g.schema_), [&] { return schema_name(g.schema_); });
  for (int i = 1; i < 20 && g.parameters_[i] > 0; ++i) {
    const int o = g.parameters_[i];
    pieces[n++] = piece(objects_, static_cast<size_t>(o), [o] { return object_name(o); });
  }
  return join_name(pieces, n);
}

std::string CopyNames::make(const std::string& base, int k) {
  if (!filled) {
    for (const grounded_schema_t& gs : grounded_schema)
      if (!_low_schemaTable[gs.schema_]->prec_dnf) taken.insert(action_name(gs));
    filled = true;
  }
  const std::string suffix = "_DISJ" + std::to_string(k);
  std::string name = base + suffix;
  while (!taken.insert(name).second) name += suffix;
  return name;
}

}  // namespace instance_build

using namespace instance_build;

std::string original_action_name(size_t i) {
  KOVRIN_CHECK(i < actions.size());
  if (i >= action_disjunct.size() || action_disjunct[i] == 0) return actions[i].name;
  KOVRIN_CHECK(actions[i].ground < grounded_schema.size());
  return action_name(grounded_schema[actions[i].ground]);
}
