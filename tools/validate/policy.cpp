/*
 * Works on a policy as a graph of nodes that name each other by position, where several branches
 * may lead to one node. policy_structure_error checks positions and cycles; summarize and
 * print_policy index the nodes without such tests and need a policy that passes it. The walks use
 * explicit stacks, so a long policy does not exhaust the call stack, and they expand a shared node
 * once.
 */
#include "policy.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "plan_check.h"

namespace {

// Successors of a node, -1 for none.
std::vector<int> successors(const PolicyNode& n) {
  switch (n.kind) {
    case PolicyNode::kAction:
      return {n.next};
    case PolicyNode::kObserve:
      return {n.if_true, n.if_false};
    case PolicyNode::kGoal:
      break;
  }
  return {};
}

}  // namespace

std::string policy_structure_error(const GroundModel& m, const Policy& p) {
  const int n = static_cast<int>(p.nodes.size());
  if (p.root < 0 || p.root >= n) return "the root is not a node";
  for (int i = 0; i < n; ++i) {
    const PolicyNode& x = p.nodes[static_cast<size_t>(i)];
    const std::string at = "node " + std::to_string(p.id(i)) + ": ";
    if (x.kind == PolicyNode::kAction) {
      if (x.index < 0 || static_cast<size_t>(x.index) >= m.actions.size()) return at + "no such action";
      if (x.next < 0 || x.next >= n) return at + "the next node is not a node";
    } else if (x.kind == PolicyNode::kObserve) {
      if (x.index < 0 || static_cast<size_t>(x.index) >= m.observations.size()) return at + "no such observation";
      const auto& atoms = m.observations[static_cast<size_t>(x.index)].atoms;
      if (std::find(atoms.begin(), atoms.end(), x.atom) == atoms.end())
        return at + "the observation does not observe that atom";
      // -1 is allowed here, unlike for the next node of an action, and stands for a branch the
      // policy leaves out.
      for (int c : {x.if_true, x.if_false})
        if (c < -1 || c >= n) return at + "a branch is not a node";
    }
  }
  // Cycles, by a depth-first walk with an explicit stack (0 new, 1 open, 2 done).
  std::vector<unsigned char> color(static_cast<size_t>(n), 0);
  std::vector<std::pair<int, size_t>> stack;
  // Each node serves as a start, so a cycle that the root cannot reach is found too.
  for (int start = 0; start < n; ++start) {
    if (color[static_cast<size_t>(start)]) continue;
    stack.push_back({start, 0});
    color[static_cast<size_t>(start)] = 1;
    while (!stack.empty()) {
      // v and k refer into the stack, where k keeps the place among the successors between visits.
      // The push below may move the elements, so neither may be used after it in the same round.
      auto& [v, k] = stack.back();
      const std::vector<int> next = successors(p.nodes[static_cast<size_t>(v)]);
      if (k < next.size()) {
        const int w = next[k++];
        if (w < 0) continue;
        // An open node lies on the current path, so meeting it again closes a cycle: with edges 0
        // to 1 and 1 to 0, the walk from 0 finds 0 still open at node 1. A done node is merely
        // shared, which is allowed.
        if (color[static_cast<size_t>(w)] == 1) return "node " + std::to_string(p.id(w)) + " is reached from itself";
        if (color[static_cast<size_t>(w)] == 0) {
          color[static_cast<size_t>(w)] = 1;
          stack.push_back({w, 0});
        }
      } else {
        color[static_cast<size_t>(v)] = 2;
        stack.pop_back();
      }
    }
  }
  return {};
}

PolicySummary summarize(const Policy& p) {
  PolicySummary s;
  // Only the nodes reachable from the root count.
  std::vector<char> seen(p.nodes.size(), 0);
  std::vector<int> order, stack{p.root};
  if (p.root < 0) return s;
  seen[static_cast<size_t>(p.root)] = 1;
  while (!stack.empty()) {
    const int v = stack.back();
    stack.pop_back();
    order.push_back(v);
    for (int w : successors(p.nodes[static_cast<size_t>(v)]))
      if (w >= 0 && !seen[static_cast<size_t>(w)]) {
        seen[static_cast<size_t>(w)] = 1;
        stack.push_back(w);
      }
  }
  for (int v : order) {
    ++s.nodes;
    switch (p.nodes[static_cast<size_t>(v)].kind) {
      case PolicyNode::kAction:
        ++s.steps;
        break;
      case PolicyNode::kObserve:
        ++s.observations;
        break;
      case PolicyNode::kGoal:
        break;
    }
  }
  // Depth (the longest branch) and leaves (the branches), nodes taken in
  // reverse topological order.
  std::vector<size_t> depth(p.nodes.size(), 0), branches(p.nodes.size(), 0);
  std::vector<unsigned char> state(p.nodes.size(), 0);
  std::vector<std::pair<int, size_t>> st{{p.root, 0}};
  state[static_cast<size_t>(p.root)] = 1;
  while (!st.empty()) {
    auto& [v, k] = st.back();
    const PolicyNode& x = p.nodes[static_cast<size_t>(v)];
    const std::vector<int> next = successors(x);
    if (k < next.size()) {
      const int w = next[k++];
      if (w >= 0 && state[static_cast<size_t>(w)] == 0) {
        state[static_cast<size_t>(w)] = 1;
        st.push_back({w, 0});
      }
      continue;
    }
    size_t d = 0, b = x.kind == PolicyNode::kGoal ? 1 : 0;
    for (int w : next)
      if (w >= 0) {
        d = std::max(d, depth[static_cast<size_t>(w)]);
        const size_t more = branches[static_cast<size_t>(w)];
        // Shared nodes let the count double at each observation: 64 in a row, both branches of
        // each leading to the next, give 2^64, more than a 64-bit size_t holds. The sum stops at
        // SIZE_MAX instead of wrapping.
        b = b > SIZE_MAX - more ? SIZE_MAX : b + more;
      }
    // A goal adds no depth. An observation with an action and then a goal on one side, and a goal
    // on the other, gets depth max(1, 0) + 1 = 2 and 1 + 1 = 2 leaves.
    depth[static_cast<size_t>(v)] = d + (x.kind == PolicyNode::kGoal ? 0 : 1);
    branches[static_cast<size_t>(v)] = b;
    state[static_cast<size_t>(v)] = 2;
    st.pop_back();
  }
  s.depth = depth[static_cast<size_t>(p.root)];
  s.leaves = branches[static_cast<size_t>(p.root)];
  return s;
}

void print_policy(const GroundModel& m, const Policy& p, std::ostream& out) {
  std::vector<int> indegree(p.nodes.size(), 0);
  for (const PolicyNode& x : p.nodes)
    for (int w : successors(x))
      if (w >= 0) ++indegree[static_cast<size_t>(w)];
  std::vector<int> label(p.nodes.size(), 0);
  int labels = 0;
  // Work items: a node to print at an indentation, or a line of text.
  struct Item {
    int node;
    size_t indent;
    std::string text;
  };
  constexpr int kTextLine = -2;
  std::vector<Item> stack{{p.root, 0, {}}};
  while (!stack.empty()) {
    Item it = std::move(stack.back());
    stack.pop_back();
    std::string pad(it.indent, ' ');
    if (it.node == kTextLine) {
      out << pad << it.text << "\n";
      continue;
    }
    int v = it.node;
    while (true) {
      if (v < 0) {
        out << pad << "no branch\n";
        break;
      }
      const PolicyNode& x = p.nodes[static_cast<size_t>(v)];
      // A node with several predecessors is printed in full once, under its label, and then only
      // referred to; a goal is a single line and is simply repeated.
      if (indegree[static_cast<size_t>(v)] > 1 && x.kind != PolicyNode::kGoal) {
        if (label[static_cast<size_t>(v)]) {
          out << pad << "continue at [" << label[static_cast<size_t>(v)] << "]\n";
          break;
        }
        label[static_cast<size_t>(v)] = ++labels;
        out << pad << "[" << labels << "]:\n";
      }
      if (x.kind == PolicyNode::kGoal) {
        out << pad << "done\n";
        break;
      }
      if (x.kind == PolicyNode::kAction) {
        out << pad << m.actions[static_cast<size_t>(x.index)].pddl << "\n";
        v = x.next;
        continue;
      }
      const std::string& atom = m.atom_text[static_cast<size_t>(x.atom)];
      out << pad << m.observations[static_cast<size_t>(x.index)].pddl << "\n" << pad << "if " << atom << ":\n";
      // The stack gives back the last item first: the else line, then the false branch. The true
      // branch goes on in this loop, and whatever it pushes lies above these two, so nested
      // branches are finished before the else line appears.
      stack.push_back({x.if_false, it.indent + 2, {}});
      stack.push_back({kTextLine, it.indent, "else:"});
      v = x.if_true;
      it.indent += 2;
      pad.assign(it.indent, ' ');
    }
  }
}

// The nodes in the branch must be observations, since their index is looked up there. A false
// value negates the atom, as in "(sense-door p1-2) gave (not (open p1-2))".
std::string branch_text(const GroundModel& m, const Policy& p, const std::vector<BranchStep>& branch) {
  std::string s;
  for (const BranchStep& b : branch) {
    const PolicyNode& x = p.nodes[static_cast<size_t>(b.node)];
    if (!s.empty()) s += ", ";
    s += m.observations[static_cast<size_t>(x.index)].pddl + " gave " + literal_text(m, b.value ? x.atom : -x.atom);
  }
  return s;
}
