#include "output/pddl_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "knowledge/merge_actions.h"
#include "model/act_text.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "output/fd_output.h"
#include "output/initial_state.h"
#include "output/text_buffer.h"
#include "pddl/parse_tree.h"
#include "pddl/queries.h"
#include "tags/t0c.h"

namespace {

using act_text::put;

inline void put_number(TextBuffer& o, long long v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  o.append(digits, static_cast<size_t>(r.ptr - digits));
}

// An output file written from a buffer of its own in moderate pieces; the
// translated problems can run to gigabytes. A failed write is
// reported when the file is closed, after the rest of the output.
class OutFile {
 public:
  explicit OutFile(std::string name) : name_(std::move(name)) {
    errno = 0;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd_ < 0) fail("cannot create", errno);
    text_.reserve(kChunk + kChunk / 8);
  }
  // A run ended early leaves the file as far as it was written.
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  TextBuffer& text() { return text_; }
  // Writes the buffer out once it holds a large piece.
  void spill() {
    if (text_.size() >= kChunk) write_out();
  }
  void close() {
    write_out();
    errno = 0;
    if (::close(fd_) != 0 && !failed_) {
      failed_ = true;
      error_ = errno;
    }
    fd_ = -1;
    if (failed_) fail("cannot write", error_);
  }

 private:
  static constexpr size_t kChunk = kWritePiece;

  void write_out() {
    if (!failed_) {
      const int r = write_fully(fd_, text_.data(), text_.size());
      failed_ = r != 0;
      error_ = r > 0 ? r : 0;
    }
    text_.clear();
  }

  // The text meant for the file would be lost: the run cannot succeed.
  [[noreturn]] void fail(const char* what, int e) {
    std::cerr << "ERROR: " << what << " file " << name_ << ": "
              << (e != 0 ? std::strerror(e) : "input/output error") << std::endl;
    while (registerExit()) {
    }
    end_run(ExitStatus::usage);
  }

  std::string name_;
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  TextBuffer text_;
};

// The text of every translated literal. Most atoms print as their short
// name, a code computed from the atom number: writing it from the number
// touches no table, where millions of literals of a few hundred thousand
// atoms would miss the cache on every lookup. The other atoms keep their
// text, made once by name_l: atom v keeps its negative text "(not "
// name_l(v) ")" at [start[v], start[v + 1]), the positive one inside it.
// They live while the files are written; a run that ends during the
// writing leaves them to reset_output_state.
enum LiteralKind : unsigned char { kNoText, kShortCode, kKeptText };
struct LiteralTexts {
  std::vector<unsigned char> kind;
  std::string text;
  std::vector<size_t> start;
};
LiteralTexts literal_texts;
auto& literal_kind = literal_texts.kind;
auto& literal_text = literal_texts.text;
auto& literal_start = literal_texts.start;
constexpr size_t kNotOpen = 5;  // "(not "

void make_literal_texts() {
  literal_text.clear();
  literal_start.assign(1, 0);
  literal_start.reserve(atoms_p.size() + 1);
  literal_kind.assign(atoms_p.size(), kNoText);
  if (!atoms_p.empty()) literal_start.push_back(0);  // no atom 0
  for (size_t x = 1; x < atoms_p.size(); ++x) {
    const std::string& readable = atoms_p[x];
    if (readable.empty()) {
      // kNoText: an atom without a name prints nothing.
    } else if (options.output.short_names && !atoms_to_keep_name.count(static_cast<int>(x)) && !saved_prefix_of(readable)) {
      literal_kind[x] = kShortCode;
    } else {
      literal_kind[x] = kKeptText;
      put(literal_text, "(not ");
      literal_text += name_l(static_cast<int>(x));
      literal_text.push_back(')');
    }
    literal_start.push_back(literal_text.size());
  }
  // Readable slack after the last text, for TextBuffer::append_short.
  literal_text.append(TextBuffer::kShort, ' ');
}

void drop_literal_texts() {
  std::vector<unsigned char>().swap(literal_kind);
  std::string().swap(literal_text);
  std::vector<size_t>().swap(literal_start);
}

// Appends name_l(l).
inline void put_literal(TextBuffer& o, int l) {
  const size_t v = l < 0 ? static_cast<size_t>(-static_cast<long long>(l)) : static_cast<size_t>(l);
  if (l == 0 || v >= literal_kind.size()) {
    o += name_l(l);  // stops the run as name_l does
    return;
  }
  switch (literal_kind[v]) {
    case kNoText:
      return;
    case kShortCode: {
      // "(" code ")" or "(not (" code "))": at most 6 + 8 + 2 bytes.
      char* p = o.tail(16);
      size_t n;
      if (l > 0) {
        p[0] = '(';
        n = 1;
      } else {
        std::memcpy(p, "(not (", 6);
        n = 6;
      }
      n += short_name_code(static_cast<unsigned>(v), p + n);
      p[n++] = ')';
      if (l < 0) p[n++] = ')';
      o.advance(n);
      return;
    }
    default: {
      const size_t b = literal_start[v], n = literal_start[v + 1] - b;
      if (l > 0)
        o.append_short(literal_text.data() + b + kNotOpen, n - kNotOpen - 1);
      else
        o.append_short(literal_text.data() + b, n);
    }
  }
}

// The same, as a type the text templates inline.
struct PutLiteral {
  void operator()(TextBuffer& o, int l) const { put_literal(o, l); }
};

void print_short_name_table() {
  std::cout << "Table of short names\n";
  for (size_t x = 1; x < atoms_p.size(); ++x) {
    const int lit = static_cast<int>(x);
    options.output.short_names = false;
    const std::string readable = name_l(lit);
    options.output.short_names = true;
    std::cout << readable << "=" << name_l(lit) << "\n";
  }
  std::cout << "End of table of short names\n";
}

// Figures of the translated actions for the closing statistics, gathered
// while they are written: another walk over millions of rules costs as much.
struct ActionCounts {
  size_t lit_effects = 0;  // effect literals, unconditional and of used rules
  size_t conds = 0;        // conditional effects
  size_t used = 0;         // of them, those in use
};

void write_domain(OutFile& file, ActionCounts& counts) {
  TextBuffer& o = file.text();
  const auto always_true = [] { return k(-1); };
  put(o, "(define (domain ");
  o += _low_domainName;
  put(o, ")\n  ");
  if (!t0c::tag2val.empty()) {
    put(o, ";;;; Meaning of tag_*\n");
    for (const auto& [tag, num] : t0c::tag2val) {
      put(o, "  ; tag_");
      put_number(o, num);
      put(o, " = ");
      for (int l : tag) {
        const size_t a = static_cast<size_t>(l < 0 ? -l : l);
        KOVRIN_CHECK(a < atoms.size());
        put(o, "  ");
        if (l < 0) o.push_back('-');
        o += atoms[a];
      }
      o.push_back('\n');
      file.spill();
    }
    o.push_back('\n');
  }
  put(o, "  (:predicates\n    (");
  o += dummy_pred;
  put(o, ")\n");
  // Deleted atoms ascend as the atoms do: walked beside them.
  auto deleted = atoms_p_todel.lower_bound(1);
  for (size_t x = 1; x < atoms_p.size(); ++x) {
    const int lit = static_cast<int>(x);
    while (deleted != atoms_p_todel.end() && *deleted < lit) ++deleted;
    if (deleted != atoms_p_todel.end() && *deleted == lit) continue;
    put(o, "    ");
    put_literal(o, lit);
    o.push_back('\n');
    file.spill();
  }
  put(o, "  )\n");

  std::cout << "printing " << (actions_p.empty() ? 0 : actions_p.size() - 1) << " actions\n";
  for (size_t i = 1; i < actions_p.size(); ++i) {
    if (i + 4 < actions_p.size()) {
      prefetch_act(actions_p[i + 4]);
      __builtin_prefetch(actions_p[i + 2].conds.conds.data());
    }
    const Act& a = actions_p[i];
    KOVRIN_CHECK(a.index == i);
    counts.lit_effects += a.eff.size();
    for (const When& w : a.conds) {
      ++counts.conds;
      if (w.used) {
        ++counts.used;
        counts.lit_effects += w.eff.size();
      }
    }
    act_text::act_pddl(a, o, PutLiteral{}, 2, false, false, options.output.delete_free, always_true);
    file.spill();
  }

  if (options.contingent.enabled && (options.contingent.obs_nondeter || options.contingent.obs_determ)) {
    std::cout << "printing " << (observations_p.empty() ? 0 : observations_p.size() - 1) << " observations\n";
    for (size_t i = 1; i < observations_p.size(); ++i) {
      act_text::act_pddl(observations_p[i], o, PutLiteral{}, 2, options.contingent.obs_nondeter, options.contingent.obs_determ,
                        options.output.delete_free, always_true);
      file.spill();
    }
  }
  put(o, ") ; ==================== END domain PDDL\n");
}

void write_problem(OutFile& file) {
  TextBuffer& o = file.text();
  put(o, "(define (problem ");
  o += _low_problemName;
  put(o, ")\n  (:domain ");
  o += _low_domainName;
  put(o, ")\n  (:init \n    (");
  o += dummy_pred;
  put(o, ")\n");

  // A run that never made the contradiction atom has nothing to list here.
  if (options.contingent.enabled && options.contingent.fail_check && t0_fail_pred_n >= 0 &&
      static_cast<size_t>(t0_fail_pred_n) < atoms_p.size()) {
    put(o, "    (");
    o += atoms_p[t0_fail_pred_n];
    put(o, ") \n");
  }

  // The knowledge atoms come first, each line with a blank before its end.
  bool knowledge = true;
  initial_state::for_each(
      [&](int x) {
        put(o, "    ");
        put_literal(o, x);
        if (knowledge) o.push_back(' ');
        o.push_back('\n');
        file.spill();
      },
      [&](const char* title) {
        knowledge = false;
        put(o, "    ;");
        o += title;
        o.push_back('\n');
      });

  put(o, "    )\n  (:goal \n    (and \n");
  for (int g : goal_literals) {
    put_literal(o, k(g));
    o.push_back('\n');
    file.spill();
  }
  put(o, ")\n\n    )\n  )\n");
}

void print_stats(const ActionCounts& counts) {
  const size_t n_atoms_p = atoms_p.empty() ? 0 : atoms_p.size() - 1;
  std::cout << "STAT old-Actions: " << (actions.empty() ? 0 : actions.size() - 1) << "\n";
  std::cout << "STAT old-Atoms: " << (atoms.empty() ? 0 : atoms.size() - 1) << "\n";
  std::cout << "STAT old-cond-effects: " << whens.size() << "\n";
  std::cout << "STAT old-condicionales: " << old_num_lit_eff << "\n";
  std::cout << "STAT KP-NActions: " << (actions_p.empty() ? 0 : actions_p.size() - 1) << "\n";
  std::cout << "STAT KP-NAtoms: " << static_cast<long long>(n_atoms_p) - static_cast<long long>(atoms_p_todel.size())
            << "\n";
  std::cout << "STAT KP-deleted-NAtoms: " << atoms_p_todel.size() << "\n";
  std::cout << "STAT KP-Nconds-effects-and-notused: " << counts.conds << "\n";
  std::cout << "STAT KP-Ncond-effects: " << counts.used << "\n";
  std::cout << "STAT KP-Numero_lit_en_efectos_condicionales: " << counts.lit_effects << "\n";
}

}  // namespace

void reset_output_state() { literal_texts = LiteralTexts{}; }

void printNewPDDL() {
  Phase phase("printNewPDDL()");
  if (options.output.short_names && options.output.short_name_table) print_short_name_table();

  std::cout << "Generating PDDL\n";
  OutFile domain(options.output.prefix + "-d.pddl");
  OutFile problem(options.output.prefix + "-p.pddl");

  make_literal_texts();
  ActionCounts counts;
  write_domain(domain, counts);
  write_problem(problem);
  drop_literal_texts();
  print_stats(counts);

  phase.end();
  domain.close();
  problem.close();
}
