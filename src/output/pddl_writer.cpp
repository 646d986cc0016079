#include "output/pddl_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "driver/options.h"
#include "driver/timing.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "knowledge/merge_actions.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"
#include "pddl/parse_tree.h"
#include "pddl/queries.h"
#include "tags/t0c.h"

namespace {

// An output file with a large buffer of its own; the translated problems can
// run to hundreds of megabytes.
class OutFile {
 public:
  explicit OutFile(std::string name) : name_(std::move(name)), buffer_(new char[kBufferSize]) {
    out_.rdbuf()->pubsetbuf(buffer_.get(), kBufferSize);
    errno = 0;
    out_.open(name_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) fail("cannot create");
  }
  std::ostream& stream() { return out_; }
  void close() {
    errno = 0;
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    if (!ok || out_.fail()) fail("cannot write");
  }

 private:
  static constexpr std::streamsize kBufferSize = 1 << 20;

  // The text meant for the file would be lost: the run cannot succeed.
  [[noreturn]] void fail(const char* what) {
    const int e = errno;
    std::cerr << "ERROR: " << what << " file " << name_ << ": "
              << (e != 0 ? std::strerror(e) : "input/output error") << std::endl;
    while (registerExit()) {
    }
    exit_run(1);
  }

  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::ofstream out_;
};

void print_short_name_table() {
  std::cout << "Table of short names\n";
  for (size_t x = 1; x < atoms_p.size(); ++x) {
    const int lit = static_cast<int>(x);
    use_short_names = false;
    const std::string readable = name_l(lit);
    use_short_names = true;
    std::cout << readable << "=" << name_l(lit) << "\n";
  }
  std::cout << "End of table of short names\n";
}

// Literals the initial situation states outright, in the instance numbering.
std::set<int> certain_initial_literals() {
  std::set<int> raw;
  if (initialSituation) collectPlainFormulaCertainAtoms(initialSituation, raw);
  std::set<int> init;
  for (int l : raw) {
    const size_t a = static_cast<size_t>(l < 0 ? -l : l);
    if (a >= r2a.size() || r2a[a] == 0) continue;  // no instance number: not reachable
    init.insert(l < 0 ? -r2a[a] : r2a[a]);
  }
  init.insert(dummy_pred_n);
  init.insert(active_pred_n);
  return init;
}

void write_domain(std::ostream& outd, size_t& n_lit_effects) {
  outd << "(define (domain " << _low_domainName << ")\n";
  outd << "  ";
  if (!t0c::tag2val.empty()) {
    outd << ";;;; Meaning of tag_*\n";
    for (const auto& [tag, num] : t0c::tag2val) {
      outd << "  ; tag_" << num << " = ";
      for (int l : tag) {
        const size_t a = static_cast<size_t>(l < 0 ? -l : l);
        KOVRIN_CHECK(a < atoms.size());
        outd << "  " << (l < 0 ? "-" : "") << atoms[a];
      }
      outd << "\n";
    }
    outd << "\n";
  }
  outd << "  (:predicates\n";
  outd << "    (" << dummy_pred << ")\n";
  for (size_t x = 1; x < atoms_p.size(); ++x) {
    const int lit = static_cast<int>(x);
    if (atoms_p_todel.count(lit)) continue;
    outd << "    " << name_l(lit) << "\n";
  }
  outd << "  )\n";

  n_lit_effects = 0;
  for (size_t i = 1; i < actions_p.size(); ++i) {
    const Act& a = actions_p[i];
    n_lit_effects += a.eff.size();
    for (const When& w : a.conds)
      if (w.used) n_lit_effects += w.eff.size();
  }

  std::cout << "printing " << (actions_p.empty() ? 0 : actions_p.size() - 1) << " actions\n";
  for (size_t i = 1; i < actions_p.size(); ++i) {
    KOVRIN_CHECK(actions_p[i].index == i);
    actions_p[i].dumpPDDL(outd, name_l, 2, false, false, false);
  }

  if (use_contingent && (use_contingent_obs_nondeter || use_contingent_obs_determ)) {
    std::cout << "printing " << (observations_p.empty() ? 0 : observations_p.size() - 1) << " observations\n";
    for (size_t i = 1; i < observations_p.size(); ++i)
      observations_p[i].dumpPDDL(outd, name_l, 2, use_contingent_obs_nondeter, use_contingent_obs_determ, false);
  }
  outd << ") ; ==================== END domain PDDL\n";
}

void write_problem(std::ostream& outp) {
  outp << "(define (problem " << _low_problemName << ")\n";
  outp << "  (:domain " << _low_domainName << ")\n";
  outp << "  (:init \n";
  outp << "    (" << dummy_pred << ")\n";

  const std::set<int> init = certain_initial_literals();

  // A run that never made the contradiction atom has nothing to list here.
  if (use_contingent && use_contingent_fail_check && t0_fail_pred_n >= 0 &&
      static_cast<size_t>(t0_fail_pred_n) < atoms_p.size())
    outp << "    (" << atoms_p[t0_fail_pred_n] << ") \n";

  // Closed world on knowledge: an atom that is not unknown is known false
  // unless it is known true.
  for (unsigned a = 1; a <= natoms; ++a) {
    const int x = static_cast<int>(a);
    if (init.count(x))
      outp << "    " << name_l(k(x)) << " \n";
    else if (init.count(-x) || !unknown.count(x))
      outp << "    " << name_l(k(-x)) << " \n";
  }

  if (!lxi::flags.empty()) {
    outp << "    ;Flags X,L\n";
    for (const auto& entry : lxi::flags) {
      KOVRIN_CHECK(entry.second > 0);
      outp << "    " << name_l(entry.second) << "\n";
    }
  }
  if (!merge_act::flags.empty()) {
    outp << "    ;Flags X\n";
    for (int f : merge_act::flags) {
      KOVRIN_CHECK(f > 0);
      // The tag path's cleaning may have removed a flag no goal needs; an
      // undeclared atom must not appear in the initial state.
      if (atoms_p_todel.count(f)) continue;
      outp << "    " << name_l(f) << "\n";
    }
  }
  if (use_t0c) {
    outp << "    ;Init Xi//Xi for t0c\n";
    for (int x : t0c::init_atoms) outp << "    " << name_l(x) << "\n";
  }
  outp << "    )\n";

  outp << "  (:goal \n";
  outp << "    (and \n";
  for (int g : goal_literals) outp << name_l(k(g)) << "\n";
  outp << ")\n";
  outp << "\n";
  outp << "    )\n";
  outp << "  )\n";
}

void print_stats(size_t n_lit_effects) {
  size_t n_conds = 0, n_used = 0;
  for (size_t i = 1; i < actions_p.size(); ++i) {
    for (const When& w : actions_p[i].conds) {
      ++n_conds;
      if (w.used) ++n_used;
    }
  }
  const size_t n_atoms_p = atoms_p.empty() ? 0 : atoms_p.size() - 1;
  std::cout << "STAT old-Actions: " << (actions.empty() ? 0 : actions.size() - 1) << "\n";
  std::cout << "STAT old-Atoms: " << (atoms.empty() ? 0 : atoms.size() - 1) << "\n";
  std::cout << "STAT old-cond-effects: " << whens.size() << "\n";
  std::cout << "STAT old-condicionales: " << old_num_lit_eff << "\n";
  std::cout << "STAT KP-NActions: " << (actions_p.empty() ? 0 : actions_p.size() - 1) << "\n";
  std::cout << "STAT KP-NAtoms: " << static_cast<long long>(n_atoms_p) - static_cast<long long>(atoms_p_todel.size())
            << "\n";
  std::cout << "STAT KP-deleted-NAtoms: " << atoms_p_todel.size() << "\n";
  std::cout << "STAT KP-Nconds-effects-and-notused: " << n_conds << "\n";
  std::cout << "STAT KP-Ncond-effects: " << n_used << "\n";
  std::cout << "STAT KP-Numero_lit_en_efectos_condicionales: " << n_lit_effects << "\n";
}

}  // namespace

void printNewPDDL() {
  registerEntry("printNewPDDL()");
  if (use_short_names && use_table_short) print_short_name_table();

  std::cout << "Generating PDDL\n";
  OutFile domain(pddl_name + "-d.pddl");
  OutFile problem(pddl_name + "-p.pddl");

  size_t n_lit_effects = 0;
  write_domain(domain.stream(), n_lit_effects);
  write_problem(problem.stream());
  print_stats(n_lit_effects);

  registerExit();
  domain.close();
  problem.close();
}

void print_actions() {
  if (verbose <= 19) return;
  std::ostream& out = std::cout;
  out << "Actions:" << actions.size() << "\n";
  out << "==================================\n";
  for (size_t i = 1; i < actions.size(); ++i) actions[i].dump(out);
  out << "==================================\n";
  out << "===========\n";
  out << "Reverse for atoms\n";
  auto print_actions_of = [&](const std::vector<IndexList>& index, unsigned x) {
    if (x < index.size())
      for (unsigned a : index[x]) out << a << " ";
    out << "\n";
  };
  auto print_whens_of = [&](int l, bool effects) {
    for (unsigned w : effects ? whenEffLit(l) : whenReqLit(l)) out << w << "(" << whenAt(w).father << ") ";
    out << "\n";
  };
  for (unsigned x = 1; x <= natoms; ++x) {
    const int l = static_cast<int>(x);
    out << " " << atoms[x] << "(" << x << "): \n";
    out << "requiered by: ";
    print_actions_of(actionReqPosAtom, x);
    out << "modified  by: ";
    print_actions_of(actionAddAtom, x);
    out << "modi by when: ";
    print_whens_of(l, true);
    out << "req  by when: ";
    print_whens_of(l, false);
    out << "\n";
    out << "-" << atoms[x] << "(" << x << "): \n";
    out << "requiered by: ";
    print_actions_of(actionReqNegAtom, x);
    out << "modified  by: ";
    print_actions_of(actionDelAtom, x);
    out << "modi by when: ";
    print_whens_of(-l, true);
    out << "req  by when: ";
    print_whens_of(-l, false);
    out << "-----------\n";
  }
  out << "===========\n";
}
