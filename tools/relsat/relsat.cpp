// relsat: lists the models of a DIMACS CNF formula.
//
//   relsat [-#a | -#N] FILE
//
// -#a lists every model, -#N at most N (default 1). Each model is printed as
// "Solution K: V1 V2 ..." with its true variables in ascending order, then
// "Number of solutions: N", or "UNSAT" when there is no model. Every variable
// 1..V of the header counts, so one that occurs in no clause doubles the
// models. Errors go to stderr with exit status 1.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Bounds the memory a header alone can make us allocate.
constexpr long long kMaxVariables = 1'000'000;

struct Formula {
  int num_vars = 0;
  std::vector<std::vector<int>> clauses;  // DIMACS literals, no repeats, no tautologies
  bool has_empty_clause = false;
};

struct InputError {
  std::size_t line;
  std::string message;
};

bool parse_integer(std::string_view token, long long& out) {
  const char* end = token.data() + token.size();
  auto [stop, ec] = std::from_chars(token.data(), end, out);
  return ec == std::errc() && stop == end;
}

std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> tokens;
  constexpr std::string_view blanks = " \t\r\v\f";
  std::size_t pos = line.find_first_not_of(blanks);
  while (pos != std::string_view::npos) {
    std::size_t end = line.find_first_of(blanks, pos);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(pos, end - pos));
    pos = line.find_first_not_of(blanks, end);
  }
  return tokens;
}

// Sorts the clause by variable, drops repeated literals; false for x OR -x,
// which constrains nothing.
bool normalize(std::vector<int>& clause) {
  std::sort(clause.begin(), clause.end(), [](int a, int b) {
    int va = a < 0 ? -a : a, vb = b < 0 ? -b : b;
    return va != vb ? va < vb : a < b;
  });
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
  for (std::size_t i = 1; i < clause.size(); ++i)
    if (clause[i] == -clause[i - 1]) return false;
  return true;
}

// Fills `formula` from DIMACS text; on failure fills `error` and returns false.
bool parse_dimacs(std::string_view text, Formula& formula, InputError& error, long long& declared_clauses,
                  std::size_t& read_clauses) {
  bool have_header = false;
  std::vector<int> clause;
  std::size_t clause_line = 0, line_no = 0, pos = 0;
  read_clauses = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    std::vector<std::string_view> tokens = split_blanks(line);
    if (tokens.empty() || tokens[0][0] == 'c') continue;
    if (tokens[0] == "p") {
      if (have_header) {
        error = {line_no, "second 'p cnf' header"};
        return false;
      }
      long long vars = 0;
      if (tokens.size() != 4 || tokens[1] != "cnf" || !parse_integer(tokens[2], vars) ||
          !parse_integer(tokens[3], declared_clauses) || vars < 0 || declared_clauses < 0) {
        error = {line_no, "bad header, expected 'p cnf VARIABLES CLAUSES'"};
        return false;
      }
      if (vars > kMaxVariables) {
        error = {line_no, "too many variables (at most " + std::to_string(kMaxVariables) + ")"};
        return false;
      }
      formula.num_vars = static_cast<int>(vars);
      have_header = true;
      continue;
    }
    if (!have_header) {
      error = {line_no, "clause before the 'p cnf' header"};
      return false;
    }
    for (std::string_view token : tokens) {
      long long literal = 0;
      if (!parse_integer(token, literal)) {
        error = {line_no, "expected an integer literal, got '" + std::string(token) + "'"};
        return false;
      }
      if (literal == 0) {
        ++read_clauses;
        if (clause.empty()) formula.has_empty_clause = true;
        else if (normalize(clause)) formula.clauses.push_back(clause);
        clause.clear();
        continue;
      }
      if (literal > formula.num_vars || literal < -static_cast<long long>(formula.num_vars)) {
        error = {line_no, "literal " + std::string(token) + " exceeds the " + std::to_string(formula.num_vars) +
                              " declared variables"};
        return false;
      }
      if (clause.empty()) clause_line = line_no;
      clause.push_back(static_cast<int>(literal));
    }
  }
  if (!have_header) {
    error = {std::max<std::size_t>(line_no, 1), "no 'p cnf' header"};
    return false;
  }
  // A file cut short would otherwise yield models it does not have.
  if (!clause.empty()) {
    error = {clause_line, "last clause not ended by 0"};
    return false;
  }
  return true;
}

// DPLL over two watched literals. The lowest unassigned variable is set false
// first, then true, so the models come out in ascending order of the
// assignment read as a binary number with variable 1 as its highest bit.
// Backtracking is chronological: after a model or a conflict, the deepest
// decision still set to false is flipped; no blocking clauses are needed.
class Enumerator {
 public:
  explicit Enumerator(const Formula& formula)
      : num_vars_(formula.num_vars),
        unsat_(formula.has_empty_clause),
        value_(static_cast<std::size_t>(num_vars_) + 1, kUnset),
        watches_(2 * (static_cast<std::size_t>(num_vars_) + 1)) {
    for (const std::vector<int>& clause : formula.clauses) {
      if (clause.size() == 1) {
        units_.push_back(encode(clause[0]));
        continue;
      }
      auto index = static_cast<std::uint32_t>(spans_.size());
      spans_.push_back({static_cast<std::uint32_t>(literals_.size()), static_cast<std::uint32_t>(clause.size())});
      for (int literal : clause) literals_.push_back(encode(literal));
      watches_[encode(clause[0])].push_back(index);
      watches_[encode(clause[1])].push_back(index);
    }
  }

  // Calls on_model() for each model until it returns false.
  template <class OnModel>
  void run(OnModel on_model) {
    if (unsat_) return;
    for (int unit : units_) {
      if (is_false(unit)) return;
      if (!is_true(unit)) assign(unit);
    }
    while (true) {
      if (!propagate()) {
        if (!backtrack()) return;
        continue;
      }
      // Each decision takes the lowest unset variable, so all variables up to
      // the newest decision are set.
      int var = levels_.empty() ? 1 : levels_.back().var + 1;
      while (var <= num_vars_ && value_[var] != kUnset) ++var;
      if (var > num_vars_) {
        if (!on_model() || !backtrack()) return;
        continue;
      }
      levels_.push_back({trail_.size(), var, false});
      assign(2 * var + 1);
    }
  }

  bool is_true_var(int var) const { return value_[var] == kTrue; }
  int num_vars() const { return num_vars_; }

 private:
  static constexpr std::int8_t kUnset = -1, kFalse = 0, kTrue = 1;
  struct Span {
    std::uint32_t start, size;
  };
  struct Level {
    std::size_t trail_start;
    int var;
    bool flipped;  // the false branch is done, var is now true
  };

  // Literal codes: 2v for v, 2v+1 for -v; code ^ 1 negates.
  static int encode(int literal) { return literal > 0 ? 2 * literal : -2 * literal + 1; }
  bool is_true(int code) const { return value_[code >> 1] == ((code & 1) ? kFalse : kTrue); }
  bool is_false(int code) const { return value_[code >> 1] == ((code & 1) ? kTrue : kFalse); }
  void assign(int code) {
    value_[code >> 1] = (code & 1) ? kFalse : kTrue;
    trail_.push_back(code);
  }

  void undo_to(std::size_t size) {
    while (trail_.size() > size) {
      value_[trail_.back() >> 1] = kUnset;
      trail_.pop_back();
    }
    propagated_ = size;
  }

  // Flips the deepest unflipped decision; false when the search is exhausted.
  bool backtrack() {
    while (!levels_.empty()) {
      Level& level = levels_.back();
      undo_to(level.trail_start);
      if (!level.flipped) {
        level.flipped = true;
        assign(2 * level.var);
        return true;
      }
      levels_.pop_back();
    }
    return false;
  }

  // Unit propagation; false on a conflict.
  bool propagate() {
    while (propagated_ < trail_.size()) {
      int falsified = trail_[propagated_++] ^ 1;
      std::vector<std::uint32_t>& watchers = watches_[falsified];
      std::size_t keep = 0, i = 0;
      bool conflict = false;
      while (i < watchers.size()) {
        std::uint32_t index = watchers[i++];
        int* lits = literals_.data() + spans_[index].start;
        std::uint32_t size = spans_[index].size;
        if (lits[0] == falsified) std::swap(lits[0], lits[1]);
        if (is_true(lits[0])) {
          watchers[keep++] = index;
          continue;
        }
        bool moved = false;
        for (std::uint32_t k = 2; k < size; ++k) {
          if (!is_false(lits[k])) {
            std::swap(lits[1], lits[k]);
            // lits[1] differs from `falsified` (no repeated literals), so
            // this never grows the list being walked.
            watches_[lits[1]].push_back(index);
            moved = true;
            break;
          }
        }
        if (moved) continue;
        watchers[keep++] = index;
        if (is_false(lits[0])) {
          conflict = true;
          while (i < watchers.size()) watchers[keep++] = watchers[i++];
        } else {
          assign(lits[0]);
        }
      }
      watchers.resize(keep);
      if (conflict) {
        propagated_ = trail_.size();
        return false;
      }
    }
    return true;
  }

  int num_vars_;
  bool unsat_;
  std::vector<std::int8_t> value_;
  std::vector<std::vector<std::uint32_t>> watches_;
  std::vector<int> literals_;
  std::vector<Span> spans_;
  std::vector<int> units_;
  std::vector<int> trail_;
  std::size_t propagated_ = 0;
  std::vector<Level> levels_;
};

// Collects stdout in large blocks; output can be exponential in size.
class Output {
 public:
  std::string& buffer() { return buffer_; }
  bool spill() {
    if (buffer_.size() < (1u << 16)) return true;
    return write();
  }
  bool write() {
    bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size();
    buffer_.clear();
    return ok;
  }

 private:
  std::string buffer_;
};

void append_number(std::string& out, std::uint64_t n) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

bool read_whole_file(const char* path, std::string& text, std::string& reason) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  char block[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  bool ok = !std::ferror(file);
  if (!ok) reason = std::strerror(errno);
  std::fclose(file);
  return ok;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "relsat: %s\nusage: relsat [-#a | -#N] FILE\n", message.c_str());
  return 1;
}

int run(int argc, char** argv) {
  std::uint64_t limit = 1;  // 0: no limit
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("-#")) {
      std::string_view count = arg.substr(2);
      long long n = 0;
      if (count == "a") {
        limit = 0;
      } else if (!count.empty() && count[0] != '-' && parse_integer(count, n) && n > 0) {
        limit = static_cast<std::uint64_t>(n);
      } else {
        return usage_error("bad solution count '" + std::string(arg) + "', expected -#a or -#N with N > 0");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + std::string(arg) + "'");
    } else if (path) {
      return usage_error("more than one input file");
    } else {
      path = argv[i];
    }
  }
  if (!path) return usage_error("no input file");

  std::string text, reason;
  if (!read_whole_file(path, text, reason)) {
    std::fprintf(stderr, "relsat: cannot read %s: %s\n", path, reason.c_str());
    return 1;
  }
  Formula formula;
  InputError error;
  long long declared = 0;
  std::size_t found = 0;
  if (!parse_dimacs(text, formula, error, declared, found)) {
    std::fprintf(stderr, "relsat: %s:%zu: %s\n", path, error.line, error.message.c_str());
    return 1;
  }
  if (static_cast<unsigned long long>(declared) != found)
    std::fprintf(stderr, "relsat: %s: warning: the header declares %lld clauses, the file has %zu\n", path,
                 declared, found);

  Enumerator enumerator(formula);
  Output output;
  std::uint64_t count = 0;
  bool write_ok = true;
  enumerator.run([&] {
    std::string& out = output.buffer();
    out += "Solution ";
    append_number(out, ++count);
    out += ':';
    for (int var = 1; var <= enumerator.num_vars(); ++var) {
      if (!enumerator.is_true_var(var)) continue;
      out += ' ';
      append_number(out, static_cast<std::uint64_t>(var));
    }
    out += '\n';
    write_ok = output.spill() && write_ok;
    return write_ok && (limit == 0 || count < limit);
  });
  if (count == 0) {
    output.buffer() += "UNSAT\n";
  } else {
    output.buffer() += "Number of solutions: ";
    append_number(output.buffer(), count);
    output.buffer() += '\n';
  }
  write_ok = output.write() && write_ok;
  if (!write_ok || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "relsat: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("relsat: out of memory\n", stderr);
    return 1;
  }
}
