#include "plan_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "bad_input.h"

namespace {

[[noreturn]] void bad_plan(const std::string& where, const std::string& message) {
  throw BadInput(where + ": " + message);
}

constexpr int kNoAction = -2;

// "(text)" in lower case. Built by appending: prepending to a temporary
// string draws a false -Wrestrict report from GCC 12 in optimized builds.
std::string in_parens(const std::string& text) {
  std::string s = "(";
  s += lower_case(text);
  s += ')';
  return s;
}

int find(const std::unordered_map<std::string, int>& index, const std::string& key) {
  auto it = index.find(key);
  return it == index.end() ? kNoAction : it->second;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// Skips a number such as 3 or 1.500 at `i`; false when there is none.
bool skip_number(const std::string& line, size_t& i) {
  const size_t start = i;
  while (i < line.size() && digit(line[i])) ++i;
  if (i == start) return false;
  if (i < line.size() && line[i] == '.') {
    ++i;
    while (i < line.size() && digit(line[i])) ++i;
  }
  return true;
}

// Planners number their steps ("0: (a b)"): skips such a prefix.
size_t skip_step_number(const std::string& line, size_t i) {
  size_t j = i;
  if (!skip_number(line, j)) return i;
  while (j < line.size() && blank(line[j])) ++j;
  if (j >= line.size() || line[j] != ':') return i;
  for (++j; j < line.size() && blank(line[j]);) ++j;
  return j;
}

// The words of "(a b c)" followed by nothing but blanks or a comment; false
// when the line has another form.
bool split_step(const std::string& line, size_t from, std::vector<std::string>& words) {
  size_t i = from + 1;
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) return false;
    if (line[i] == ')') break;
    const size_t start = i;
    while (i < line.size() && !blank(line[i]) && line[i] != ')' && line[i] != '(' && line[i] != ';') ++i;
    if (i == start) return false;
    words.push_back(line.substr(start, i - start));
  }
  for (++i; i < line.size() && blank(line[i]);) ++i;
  // and may follow it with its cost: "(a b) [1]".
  if (i < line.size() && line[i] == '[') {
    for (++i; i < line.size() && blank(line[i]);) ++i;
    if (!skip_number(line, i)) return false;
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size() || line[i] != ']') return false;
    for (++i; i < line.size() && blank(line[i]);) ++i;
  }
  return !words.empty() && (i == line.size() || line[i] == ';');
}

}  // namespace

Plan read_plan(const std::string& path, const GroundModel& model, size_t max_steps) {
  std::ifstream in(path, std::ios::binary);
  if (!in) bad_plan(path, std::string("cannot read the plan: ") + std::strerror(errno));
  Plan plan;
  std::string line;
  std::vector<std::string> words;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size() || line[i] == ';') continue;
    const std::string where = path + ":" + std::to_string(number);
    i = skip_step_number(line, i);
    words.clear();
    if (line[i] != '(' || !split_step(line, i, words))
      bad_plan(where, "expected a step such as (action) or (schema arg ...)");
    PlanStep step;
    step.line = number;
    for (const std::string& w : words) {
      if (!step.text.empty()) step.text += ' ';
      step.text += upper_case(w);
    }

    // One word: kovrin's name of a ground action, or a schema without
    // parameters; more words: a schema and its arguments.
    int action = kNoAction;
    if (words.size() == 1) action = find(model.by_output_name, step.text);
    if (action == kNoAction) action = find(model.by_schema_form, step.text);
    if (action != kNoAction) {
      if (action == GroundModel::kAmbiguous)
        bad_plan(where, in_parens(step.text) + " names several ground actions; write the step as (schema arg ...)");
      step.action = action;
      step.number = ++plan.kept;
      if (max_steps != 0 && plan.kept > max_steps)
        bad_plan(where, "the plan has more than " + std::to_string(max_steps) + " steps (--max-steps)");
    } else if (words.size() == 1 && is_translation_action(step.text)) {
      ++plan.dropped;
    } else {
      bad_plan(where, in_parens(step.text) + " is no action of the problem nor of its translation");
    }
    plan.steps.push_back(std::move(step));
  }
  if (in.bad()) bad_plan(path, "cannot read the plan");
  return plan;
}
