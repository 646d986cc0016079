// A structural check of a written classical domain/problem pair: balanced
// parentheses (';' comments ignored), the expected top-level sections, each
// action defined once, every atom used in actions, initial state and goal
// declared among the predicates, and the problem naming the domain. Names are
// compared without regard to letter case, as planners read them.
#pragma once
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace pddl_structure {

// Turns PDDL text into a tree of symbols and lists and checks a domain/problem pair on that tree.
// check_pair parses both texts and goes on only if both nest properly. It then walks the domain,
// gathering the domain name, the declared predicates and, through formula_atoms, the atoms in use;
// the problem walk adds its own atoms to the same list. The domain has to come first because the
// problem's :domain entry is compared with the name found there. Findings collect in one vector of
// messages, and undeclared atoms are looked up last.
struct Node {
  std::string atom;  // a symbol, when `is_list` is false
  bool is_list = false;
  std::vector<Node> items;
  // For a list this is the line of its '(', not of its ')'.
  int line = 0;
};

// Parses the text into its top-level expressions; errors are appended.
inline std::vector<Node> parse(const std::string& text, const std::string& what, std::vector<std::string>& errors) {
  std::vector<Node> top;
  std::vector<Node> stack;  // open lists, innermost last
  int line = 1;
  // Attaches a finished node to the innermost open list, or to the top level when no list is open.
  auto add = [&](Node n) {
    if (stack.empty())
      top.push_back(std::move(n));
    else
      stack.back().items.push_back(std::move(n));
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Stops in front of the newline instead of consuming it, so that the branch below still counts
    // the line.
    if (c == ';') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '(') {
      // An open list lives only on the stack and joins its parent when its ')' arrives, so an
      // unclosed list never reaches the result.
      Node n;
      n.is_list = true;
      n.line = line;
      stack.push_back(std::move(n));
      ++i;
    } else if (c == ')') {
      if (stack.empty()) {
        errors.push_back(what + ":" + std::to_string(line) + ": unbalanced ')'");
        return top;
      }
      // The list must leave the stack before add runs, since add appends to the innermost open
      // list and would otherwise put it inside itself.
      Node n = std::move(stack.back());
      stack.pop_back();
      add(std::move(n));
      ++i;
    } else {
      // A symbol runs to the next delimiter: in "(not (p))" it starts at 1, stops at the space at
      // 4 and yields "not". The first character is no delimiter, so the loop always advances.
      size_t j = i;
      while (j < text.size() && text[j] != '(' && text[j] != ')' && text[j] != ';' && text[j] != ' ' &&
             text[j] != '\t' && text[j] != '\n' && text[j] != '\r')
        ++j;
      Node n;
      n.atom = text.substr(i, j - i);
      n.line = line;
      add(std::move(n));
      i = j;
    }
  }
  if (!stack.empty())
    errors.push_back(what + ": " + std::to_string(stack.size()) + " unclosed '(' (first opened at line " +
                     std::to_string(stack.front().line) + ")");
  return top;
}

// PDDL readers ignore letter case, so names equal up to case are one name.
inline std::string folded(const std::string& s) {
  std::string out = s;
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold;
  // hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

inline bool is_sym(const Node& n, const char* s) { return !n.is_list && n.atom == s; }
// The emptiness test must come before items[0], as "()" parses to a list without items.
inline bool head_is(const Node& n, const char* s) { return n.is_list && !n.items.empty() && is_sym(n.items[0], s); }

// Collects the atoms of a condition or effect formula: (p), (not (p)),
// (and ...), (or ...), (when C E).
inline void formula_atoms(const Node& f, const std::string& where, std::vector<std::pair<std::string, std::string>>& out,
                          std::vector<std::string>& errors) {
  if (!f.is_list) {
    errors.push_back(where + ": unexpected symbol " + f.atom + " at line " + std::to_string(f.line));
    return;
  }
  if (f.items.empty()) {
    errors.push_back(where + ": empty list at line " + std::to_string(f.line));
    return;
  }
  // Starts after the head symbol; a bare (and) or (or) is accepted and adds no atoms.
  if (head_is(f, "and") || head_is(f, "or")) {
    for (size_t i = 1; i < f.items.size(); ++i) formula_atoms(f.items[i], where, out, errors);
  } else if (head_is(f, "not")) {
    // Only a plain atom may be negated: (not (p)) passes, while (not (and (p) (q))) is malformed
    // because the inner list has three items.
    if (f.items.size() != 2 || !f.items[1].is_list || f.items[1].items.size() != 1 || f.items[1].items[0].is_list)
      errors.push_back(where + ": malformed negation at line " + std::to_string(f.line));
    else
      out.emplace_back(f.items[1].items[0].atom, where);
  } else if (head_is(f, "when")) {
    if (f.items.size() != 3)
      errors.push_back(where + ": malformed when at line " + std::to_string(f.line));
    else {
      formula_atoms(f.items[1], where, out, errors);
      formula_atoms(f.items[2], where, out, errors);
    }
  } else if (f.items.size() == 1 && !f.items[0].is_list) {
    // Atoms take no arguments, so (p) is accepted and (p x) ends in the error below.
    out.emplace_back(f.items[0].atom, where);
  } else {
    errors.push_back(where + ": unexpected formula at line " + std::to_string(f.line));
  }
}

// Returns the problems found; empty when the pair is well formed.
inline std::vector<std::string> check_pair(const std::string& domain_text, const std::string& problem_text) {
  std::vector<std::string> errors;
  std::vector<Node> dom = parse(domain_text, "domain", errors);
  std::vector<Node> prob = parse(problem_text, "problem", errors);
  // Both texts are parsed before this return, so nesting errors of both are reported together;
  // checking a partial tree would only add follow-on errors.
  if (!errors.empty()) return errors;

  if (dom.size() != 1 || !head_is(dom[0], "define")) {
    errors.push_back("domain: expected exactly one (define ...)");
    return errors;
  }
  if (prob.size() != 1 || !head_is(prob[0], "define")) {
    errors.push_back("problem: expected exactly one (define ...)");
    return errors;
  }

  const Node& d = dom[0];
  std::string domain_name;
  std::set<std::string> predicates;
  bool have_predicates = false;
  std::set<std::string> action_names, folded_predicates;
  std::vector<std::pair<std::string, std::string>> used;  // atom, where

  for (size_t i = 1; i < d.items.size(); ++i) {
    const Node& s = d.items[i];
    if (head_is(s, "domain") && s.items.size() == 2 && !s.items[1].is_list) {
      domain_name = s.items[1].atom;
    } else if (head_is(s, ":predicates")) {
      have_predicates = true;
      for (size_t j = 1; j < s.items.size(); ++j) {
        const Node& p = s.items[j];
        // The first insert catches an exact repeat, the second one that differs in case: after
        // k_P, K_p is new to predicates but folds to k_p, which is already present.
        if (!p.is_list || p.items.size() != 1 || p.items[0].is_list)
          errors.push_back("domain: malformed predicate at line " + std::to_string(p.line));
        else if (!predicates.insert(p.items[0].atom).second || !folded_predicates.insert(folded(p.items[0].atom)).second)
          errors.push_back("domain: predicate " + p.items[0].atom + " declared twice");
      }
    } else if (head_is(s, ":action") || head_is(s, ":observation")) {
      if (s.items.size() < 2 || s.items[1].is_list) {
        errors.push_back("domain: action without a name at line " + std::to_string(s.line));
        continue;
      }
      const std::string& name = s.items[1].atom;
      // Actions and observations share this set, so an :observation a clashes with an :action A.
      if (!action_names.insert(folded(name)).second) errors.push_back("domain: action " + name + " defined twice");
      bool have_effect = false;
      for (size_t j = 2; j < s.items.size(); ++j) {
        const Node& key = s.items[j];
        // The body is read as key and value pairs. A list in key position, or a key with nothing
        // after it, breaks the pairing, so the rest of this action is skipped.
        if (key.is_list || j + 1 >= s.items.size()) {
          errors.push_back("domain: action " + name + ": malformed body at line " + std::to_string(key.line));
          break;
        }
        if (key.atom != ":precondition" && key.atom != ":effect" && key.atom != ":branches")
          errors.push_back("domain: action " + name + ": unknown section " + key.atom);
        if (key.atom == ":effect") have_effect = true;
        formula_atoms(s.items[j + 1], "action " + name, used, errors);
        ++j;
      }
      if (!have_effect) errors.push_back("domain: action " + name + " has no :effect");
    } else {
      errors.push_back("domain: unexpected section at line " + std::to_string(s.line));
    }
  }
  if (domain_name.empty()) errors.push_back("domain: no (domain NAME)");
  if (!have_predicates) errors.push_back("domain: no (:predicates ...)");

  const Node& p = prob[0];
  bool have_problem = false, have_init = false, have_goal = false;
  for (size_t i = 1; i < p.items.size(); ++i) {
    const Node& s = p.items[i];
    if (head_is(s, "problem") && s.items.size() == 2) {
      have_problem = true;
    } else if (head_is(s, ":domain") && s.items.size() == 2 && !s.items[1].is_list) {
      if (s.items[1].atom != domain_name)
        errors.push_back("problem: names domain " + s.items[1].atom + ", the domain file defines " + domain_name);
    } else if (head_is(s, ":init")) {
      have_init = true;
      for (size_t j = 1; j < s.items.size(); ++j) {
        const Node& a = s.items[j];
        // Only positive atoms are accepted here; (not (p)) has two items and counts as malformed.
        if (!a.is_list || a.items.size() != 1 || a.items[0].is_list)
          errors.push_back("problem: malformed initial atom at line " + std::to_string(a.line));
        else
          used.emplace_back(a.items[0].atom, "initial state");
      }
    } else if (head_is(s, ":goal")) {
      have_goal = true;
      if (s.items.size() != 2)
        errors.push_back("problem: malformed goal");
      else
        formula_atoms(s.items[1], "goal", used, errors);
    } else {
      errors.push_back("problem: unexpected section at line " + std::to_string(s.line));
    }
  }
  if (!have_problem) errors.push_back("problem: no (problem NAME)");
  if (!have_init) errors.push_back("problem: no (:init ...)");
  if (!have_goal) errors.push_back("problem: no (:goal ...)");

  std::set<std::string> reported;
  for (const auto& [atom, where] : used) {
    // An undeclared atom is reported once, with the first place that used it, however often it
    // occurs.
    if (!predicates.count(atom) && reported.insert(atom).second)
      errors.push_back(where + ": atom " + atom + " is not declared");
  }
  return errors;
}

}  // namespace pddl_structure
