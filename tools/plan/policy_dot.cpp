/*
 * Walks the policy from its root with a stack of nodes still to draw and writes the DOT text as it
 * goes. Link counts taken beforehand end a run of actions where branches join, and the drawn flags
 * keep a node reached twice from being written twice.
 */
#include "policy_dot.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// Text for inside a double-quoted DOT string.
std::string escaped(const std::string& s) {
  // The text a"b becomes a\"b. Callers add DOT's own \n and \l outside this call, or those
  // backslashes would be doubled and print as text.
  std::string q;
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q;
}

}  // namespace

void write_policy_dot(const GroundModel& m, const Policy& p, std::ostream& out) {
  // A box starts at the root, after an observation, and at a node several
  // branches reach; it runs along the steps until an observation or a leaf.
  std::vector<int> indegree(p.nodes.size(), 0);
  // An observation whose two outcomes lead to the same node counts it twice, so that node gets a
  // box of its own.
  for (const PolicyNode& x : p.nodes)
    for (int w : {x.next, x.if_true, x.if_false})
      if (w >= 0 && x.kind != PolicyNode::kGoal) ++indegree[static_cast<size_t>(w)];
  out << "digraph policy {\n  node [fontname=\"monospace\"];\n";
  std::vector<char> drawn(p.nodes.size(), 0);
  std::vector<int> todo{p.root};
  int missing = 0;
  auto name = [](int v) { return "n" + std::to_string(v); };
  while (!todo.empty()) {
    const int start = todo.back();
    todo.pop_back();
    // Several parents may push a node before it is drawn, so the test belongs here and not at the
    // push.
    if (drawn[static_cast<size_t>(start)]) continue;
    drawn[static_cast<size_t>(start)] = 1;
    const PolicyNode& x = p.nodes[static_cast<size_t>(start)];
    if (x.kind == PolicyNode::kGoal) {
      out << "  " << name(start) << " [shape=doublecircle, label=\"goal\"];\n";
      continue;
    }
    if (x.kind == PolicyNode::kObserve) {
      out << "  " << name(start) << " [shape=diamond, label=\""
          << escaped(m.observations[static_cast<size_t>(x.index)].pddl) << "\\n"
          << escaped(m.atom_text[static_cast<size_t>(x.atom)]) << "?\"];\n";
      for (bool value : {true, false}) {
        const int w = value ? x.if_true : x.if_false;
        // As the printed tree reads: "if (atom)" and "else".
        const std::string label = value ? "if " + escaped(m.atom_text[static_cast<size_t>(x.atom)]) : "else";
        // The running number gives each missing branch its own note; a shared name would merge
        // them into one.
        if (w < 0) {
          out << "  miss" << missing << " [shape=note, color=red, label=\"no branch\"];\n"
              << "  " << name(start) << " -> miss" << missing << " [label=\"" << label << "\"];\n";
          ++missing;
          continue;
        }
        out << "  " << name(start) << " -> " << name(w) << " [label=\"" << label << "\"];\n";
        todo.push_back(w);
      }
      continue;
    }
    // A run of steps.
    std::string label;
    int v = start;
    // The first node is exempt from the count, or a box starting at a join would stay empty. With
    // steps a, b, c and c reached twice, the box holds a and b, and c is pushed as the next start.
    while (v >= 0 && p.nodes[static_cast<size_t>(v)].kind == PolicyNode::kAction &&
           (v == start || indegree[static_cast<size_t>(v)] <= 1)) {
      label += escaped(m.actions[static_cast<size_t>(p.nodes[static_cast<size_t>(v)].index)].pddl) + "\\l";
      drawn[static_cast<size_t>(v)] = 1;
      v = p.nodes[static_cast<size_t>(v)].next;
    }
    out << "  " << name(start) << " [shape=box, label=\"" << label << "\"];\n  " << name(start) << " -> " << name(v)
        << ";\n";
    todo.push_back(v);
  }
  out << "}\n";
}
