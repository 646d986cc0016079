#include "model/planner.h"

#include <iostream>

#include "driver/options.h"
#include "driver/timing.h"
#include "knowledge/knowledge_atoms.h"

namespace {

void print_lits(std::ostream& out, const LiteralSet& lits) {
  for (int l : lits) out << l << " ";
}

}  // namespace

void di(std::ostream& o, unsigned z) {
  static const char blanks[] = "                                                                ";
  constexpr unsigned chunk = sizeof blanks - 1;
  for (; z > chunk; z -= chunk) o.write(blanks, chunk);
  o.write(blanks, z);
}

// ---------------------------------------------------------------- When

void When::clear() {
  prec.clear();
  eff.clear();
}

void When::dump(std::ostream& out) const {
  out << "When: father = " << father << " index = " << index << "\n";
  out << "prec: ";
  print_lits(out, prec);
  out << "\neff: ";
  print_lits(out, eff);
  out << "\ncomment: " << comment << "\n";
}

void When::dump() const { dump(std::cout); }

std::ostream& operator<<(std::ostream& out, const When& w) {
  w.dump(out);
  return out;
}

void When::dumpPDDL(std::ostream& outd, std::string (*name_l)(int), const std::string& ind) {
  // Under delete-free output an effect that only deletes does nothing.
  bool active = used;
  if (use_delete_free) {
    bool has_positive = false;
    for (int l : eff)
      if (l > 0) {
        has_positive = true;
        break;
      }
    if (!has_positive) active = false;
  }
  const char* prefix = active ? "" : ";";

  outd << ind << "; " << comment << "\n";
  outd << ind << prefix << "(when ";
  if (prec.size() > 1) outd << " (and ";
  if (prec.empty()) outd << " <PREC EMPTY>";
  for (int l : prec) outd << name_l(l) << " ";
  if (prec.size() > 1) outd << ")";
  outd << "\n";

  outd << ind << "  " << prefix;
  if (eff.empty()) outd << " <EFF EMPTY>";
  if (eff.size() > 1) outd << " (and ";
  for (int l : eff) {
    if (use_delete_free && l < 0) continue;
    outd << name_l(l) << " ";
  }
  if (eff.size() > 1) outd << ")";
  outd << ")\n\n";
}

// ---------------------------------------------------------------- Conds

// Joins wo into the rule with the same condition, if there is one.
namespace {

size_t condition_hash(const LiteralSet& prec) {
  size_t h = prec.size();
  for (int l : prec) h = (h ^ static_cast<size_t>(static_cast<unsigned>(l))) * 0x100000001b3ULL;
  return h;
}

}  // namespace

size_t Conds::index_of(const LiteralSet& prec) const {
  if (!by_condition_) {
    for (size_t i = 0; i < conds.size(); ++i)
      if (conds[i].prec == prec) return i;
    return npos;
  }
  auto [first, last] = by_condition_->equal_range(condition_hash(prec));
  for (; first != last; ++first)
    if (conds[first->second].prec == prec) return first->second;
  return npos;
}

// Keeps the index in step with a rule just appended.
void Conds::note_added() {
  if (!by_condition_) {
    if (conds.size() < kIndexFrom) return;
    by_condition_ = std::make_unique<std::unordered_multimap<size_t, unsigned>>();
    for (size_t i = 0; i + 1 < conds.size(); ++i)
      by_condition_->emplace(condition_hash(conds[i].prec), static_cast<unsigned>(i));
  }
  by_condition_->emplace(condition_hash(conds.back().prec), static_cast<unsigned>(conds.size() - 1));
}

bool Conds::join_equal_condition(const When& wo) {
  const size_t at = index_of(wo.prec);
  if (at == npos) return false;
  When& w = conds[at];
  w.eff.insert(wo.eff.begin(), wo.eff.end());
  std::string joined = ". ";
  joined += wo.comment.str();
  w.comment += joined;
  return true;
}

void Conds::addWhen(When& wo, int index) {
  KOVRIN_CHECK(!wo.eff.empty());
  wo.father = static_cast<size_t>(index);
  if (join_equal_condition(wo)) return;
  conds.push_back(wo);
  note_added();
}

void Conds::addWhen(When&& wo, int index) {
  KOVRIN_CHECK(!wo.eff.empty());
  wo.father = static_cast<size_t>(index);
  if (join_equal_condition(wo)) return;
  conds.push_back(std::move(wo));
  note_added();
}

void Conds::clear() {
  conds.clear();
  by_condition_.reset();
}

// ---------------------------------------------------------------- Act

void Act::addWhen(When& w) { conds.addWhen(w, static_cast<int>(index)); }
void Act::addWhen(When&& w) { conds.addWhen(std::move(w), static_cast<int>(index)); }

void Act::addBranch(const LiteralSet& e, Conds& c) {
  for (When& w : c) w.index = index;
  branch_eff.emplace_back(e, c);
}

void Act::clear() {
  index = 0;
  ground = 0;
  name.clear();
  cost = 1.0f;
  prec.clear();
  eff.clear();
  conds.clear();
  branch_eff.clear();
}

void Act::dump(std::ostream& out) const {
  out << "----------------\n";
  out << "Act: name = " << name << " index = " << index << "\n";
  out << "prec: ";
  print_lits(out, prec);
  out << "\neff: ";
  print_lits(out, eff);
  out << "\n";
  for (const When& w : conds) w.dump(out);
  out << "\nbranches: \n";
  for (const auto& branch : branch_eff) {
    out << "branch: ";
    print_lits(out, branch.first);
    for (const When& w : branch.second) w.dump(out);
    out << "\n";
  }
  out << "\n----------------\n";
}

std::ostream& operator<<(std::ostream& out, const Act& a) {
  a.dump(out);
  return out;
}

void Act::dumpPDDL(std::ostream& outd, std::string (*name_l)(int), unsigned ind, bool use_contingent_obs_nondeter,
                   bool use_contingent_obs_determ, bool /*use_costs: costs are never written*/) {
  const bool nondet = use_contingent_obs_nondeter;
  const bool determ = use_contingent_obs_determ;

  size_t n_effects = eff.size();
  for (const When& w : conds)
    if (w.used) ++n_effects;
  if (n_effects == 0 && branch_eff.empty()) return;

  di(outd, ind);
  outd << (is_observation && nondet ? "(:observation " : "(:action ") << name << "\n";

  if (!prec.empty()) {
    di(outd, ind + 2);
    outd << ":precondition ";
    if (prec.size() > 1) outd << " (and ";
    outd << "\n";
    for (int l : prec) {
      di(outd, ind + 4);
      outd << name_l(l) << "\n";
    }
    if (prec.size() > 1) {
      di(outd, ind + 2);
      outd << ")\n";
    }
  }

  di(outd, ind + 2);
  outd << ":effect ";
  if (is_observation && !determ) {
    // An observation without deterministic effects gets a harmless effect
    // that holds in every state.
    di(outd, ind + 2);
    outd << name_l(k(-1)) << "\n";
  } else {
    const bool wrap = eff.size() + conds.size() > 1;
    if (wrap) outd << " (and ";
    outd << "\n";
    for (int l : eff) {
      if (use_delete_free && l < 0) continue;
      di(outd, ind + 4);
      outd << name_l(l) << "\n";
    }
    const std::string inner(ind + 4, ' ');
    for (When& w : conds) w.dumpPDDL(outd, name_l, inner);
    if (wrap) {
      di(outd, ind + 2);
      outd << ")\n";
    }
  }

  if (!use_delete_free && is_observation && nondet) {
    KOVRIN_CHECK(branch_eff.size() >= 2);
    di(outd, ind + 2);
    outd << ":branches (or \n";
    const std::string inner(ind + 6, ' ');
    for (auto& branch : branch_eff) {
      di(outd, ind + 4);
      outd << "(and \n";
      for (int l : branch.first) {
        di(outd, ind + 6);
        outd << name_l(l) << "\n";
      }
      for (When& w : branch.second) w.dumpPDDL(outd, name_l, inner);
      di(outd, ind + 4);
      outd << ")\n";
    }
    di(outd, ind + 2);
    outd << ")\n";
  }

  di(outd, ind);
  outd << ")\n";
}
