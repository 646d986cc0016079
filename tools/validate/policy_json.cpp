/*
 * Turns a policy into a JSON document and back. Writing emits one object per node, with positions
 * as ids. Reading works in two passes: the first maps the file's ids to positions, the second
 * resolves names against the ground model and references against that map. Whatever does not fit
 * is refused with an exception naming the file, and the finished graph must pass the structure
 * check before it is returned.
 */
#include "policy_json.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "bad_input.h"

using nlohmann::json;

namespace {

// Written to files and demanded on reading, so changing it makes the reader refuse files written
// before.
constexpr int kVersion = 1;

// Never returns, and the reader depends on that: iterators are dereferenced right after the checks
// that call it.
[[noreturn]] void refuse(const std::string& path, const std::string& message) {
  throw BadInput(path + ": " + message);
}

// "(Move  P1 p2)" -> "MOVE P1 P2": the key of the model's name indexes.
std::string name_key(const std::string& text) {
  std::string s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  s = s.substr(b);
  // Only the outermost pair is removed, and only after trimming, since a trailing blank would hide
  // the closing parenthesis. Text without parentheses gives the same key.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  std::istringstream in(s);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return upper_case(out);
}

}  // namespace

bool write_policy_json(const GroundModel& m, const Policy& p, const std::string& path, const std::string& domain,
                       const std::string& problem) {
  json nodes = json::array();
  for (size_t i = 0; i < p.nodes.size(); ++i) {
    const PolicyNode& x = p.nodes[i];
    // The id is the position, not p.ids, so next, if_true, if_false and root can be written as
    // they are. A policy read with ids 10 and 20 is written with 0 and 1.
    json n = {{"id", i}};
    // Maps -1 to null, the form in which the reader accepts an outcome without a branch.
    auto ref = [](int c) { return c < 0 ? json(nullptr) : json(c); };
    switch (x.kind) {
      case PolicyNode::kAction:
        n["action"] = m.actions[static_cast<size_t>(x.index)].pddl;
        n["next"] = x.next;
        break;
      case PolicyNode::kObserve:
        n["observe"] = m.observations[static_cast<size_t>(x.index)].pddl;
        n["atom"] = m.atom_text[static_cast<size_t>(x.atom)];
        n["if_true"] = ref(x.if_true);
        n["if_false"] = ref(x.if_false);
        break;
      case PolicyNode::kGoal:
        n["goal"] = true;
        break;
    }
    nodes.push_back(std::move(n));
  }
  const json doc = {{"format", "kovrin-policy"}, {"version", kVersion}, {"domain", domain},
                    {"problem", problem},        {"root", p.root},      {"nodes", std::move(nodes)}};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << doc.dump(1) << "\n";
  // Closing first flushes the buffer, so a write that fails only then still shows in the stream
  // state returned below. A failed open shows there too.
  out.close();
  return static_cast<bool>(out);
}

Policy read_policy_json(const GroundModel& m, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse(path, std::string("cannot read: ") + std::strerror(errno));
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::exception& e) {
    refuse(path, std::string("not JSON: ") + e.what());
  }
  if (!doc.is_object()) refuse(path, "not a policy: the document is not an object");
  const auto format = doc.find("format");
  // A value of another type simply compares unequal, so a numeric "format" is refused here as
  // well.
  if (format == doc.end() || *format != "kovrin-policy") refuse(path, "not a policy: \"format\" is not \"kovrin-policy\"");
  const auto version = doc.find("version");
  // The integer test comes first because 1.0 would compare equal to 1; a version written that way
  // is refused.
  if (version == doc.end() || !version->is_number_integer() || *version != kVersion)
    refuse(path, "unknown \"version\" (this program reads version " + std::to_string(kVersion) + ")");
  const auto nodes = doc.find("nodes");
  if (nodes == doc.end() || !nodes->is_array() || nodes->empty()) refuse(path, "\"nodes\" is not a non-empty array");

  // Ids to positions first: references may point forward.
  std::unordered_map<long long, int> position;
  for (size_t i = 0; i < nodes->size(); ++i) {
    const json& n = (*nodes)[i];
    if (!n.is_object()) refuse(path, "node at position " + std::to_string(i) + " is not an object");
    const auto id = n.find("id");
    if (id == n.end() || !id->is_number_integer())
      refuse(path, "node at position " + std::to_string(i) + " has no integer \"id\"");
    // emplace leaves an existing entry alone and reports false, which is how a repeated id is
    // noticed. With ids 10 and 7 in that order, a reference to 7 becomes position 1.
    if (!position.emplace(id->get<long long>(), static_cast<int>(i)).second)
      refuse(path, "node id " + std::to_string(id->get<long long>()) + " appears twice");
  }
  // Resolves a reference to a position. An absent key is refused even when null is allowed, so a
  // missing branch has to be written out as null.
  auto reference = [&](const json& n, const char* key, const std::string& at, bool nullable) {
    const auto r = n.find(key);
    if (r == n.end()) refuse(path, at + ": no \"" + key + "\"");
    if (r->is_null() && nullable) return -1;
    if (!r->is_number_integer()) refuse(path, at + ": \"" + key + "\" is not a node id");
    const auto it = position.find(r->get<long long>());
    if (it == position.end()) refuse(path, at + ": \"" + key + "\" names no node");
    return it->second;
  };
  auto text = [&](const json& n, const char* key, const std::string& at) {
    const auto r = n.find(key);
    if (r == n.end() || !r->is_string()) refuse(path, at + ": \"" + key + "\" is not a string");
    return r->get<std::string>();
  };

  Policy p;
  p.nodes.resize(nodes->size());
  p.ids.resize(nodes->size());
  for (size_t i = 0; i < nodes->size(); ++i) {
    const json& n = (*nodes)[i];
    // Indexing a const object requires the key to exist; the first pass has made sure of "id".
    const std::string at = "node " + std::to_string(n["id"].get<long long>());
    PolicyNode& x = p.nodes[i];
    // Kept so that messages can name nodes by the file's own ids rather than by position.
    p.ids[i] = n["id"].get<long long>();
    // Counts the kind keys: a node with both "action" and "goal" gives 2, one with none gives 0,
    // and both are refused.
    const int kinds = static_cast<int>(n.contains("action")) + static_cast<int>(n.contains("observe")) +
                      static_cast<int>(n.contains("goal"));
    if (kinds != 1) refuse(path, at + ": needs exactly one of \"action\", \"observe\", \"goal\"");
    if (n.contains("action")) {
      const std::string name = text(n, "action", at);
      const auto it = m.by_schema_form.find(name_key(name));
      if (it == m.by_schema_form.end()) refuse(path, at + ": " + name + " is no action of the problem");
      // The name is known but stands for more than one ground action, so no single index could be
      // chosen.
      if (it->second == GroundModel::kAmbiguous) refuse(path, at + ": " + name + " names several actions");
      x.kind = PolicyNode::kAction;
      x.index = it->second;
      x.next = reference(n, "next", at, false);
    } else if (n.contains("observe")) {
      const std::string name = text(n, "observe", at);
      const auto it = m.observation_by_schema_form.find(name_key(name));
      if (it == m.observation_by_schema_form.end())
        refuse(path, at + ": " + name + " is no observation of the problem");
      if (it->second == GroundModel::kAmbiguous) refuse(path, at + ": " + name + " names several observations");
      x.kind = PolicyNode::kObserve;
      x.index = it->second;
      const std::string atom = text(n, "atom", at);
      const std::string key = name_key(atom);
      // Zero means not found, which works because atoms are negated to form literals and 0 has no
      // negation. Only atoms this observation yields are compared, by the same key as names, so
      // case and spacing do not matter.
      x.atom = 0;
      for (int a : m.observations[static_cast<size_t>(x.index)].atoms)
        if (name_key(m.atom_text[static_cast<size_t>(a)]) == key) x.atom = a;
      if (x.atom == 0) refuse(path, at + ": " + name + " does not observe " + atom);
      // Null is accepted without asking whether the outcome can occur; check_policy decides that.
      x.if_true = reference(n, "if_true", at, true);
      x.if_false = reference(n, "if_false", at, true);
    } else {
      // Both false and 1 are refused, since only the JSON value true compares equal.
      if (n["goal"] != true) refuse(path, at + ": \"goal\" must be true");
      x.kind = PolicyNode::kGoal;
    }
  }
  p.root = reference(doc, "root", "the policy", false);
  // Has to wait until all nodes are linked, as a cycle shows only in the whole graph. check_policy
  // assumes this test has passed.
  const std::string error = policy_structure_error(m, p);
  if (!error.empty()) refuse(path, error);
  return p;
}
