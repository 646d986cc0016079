/*
 * Builds and prints actions and their conditional effects. A rule added to an action goes to its
 * Conds, is stamped with the action's index, and then either merges into the rule with an equal
 * condition or is appended. Conds compares rules one by one while they are few and goes through a
 * hash index from kIndexFrom rules on. That index stores positions, so it must grow and be cleared
 * together with the rule list. An action's index has to be set before its rules are added.
 */
#include "model/planner.h"

#include <iostream>

#include "base/errors.h"
#include "base/options.h"
#include "model/act_text.h"

namespace {

void print_lits(std::ostream& out, const LiteralSet& lits) {
  for (int l : lits) out << l << " ";
}

}  // namespace

// Writes z blanks in pieces, as the constant holds only `chunk` of them. The loop leaves at most
// `chunk` for the last write, which is empty for z = 0.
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

namespace {

// Calls a literal printer that returns the text.
struct ByName {
  std::string (*name_l)(int);
  void operator()(std::string& o, int l) const { o += name_l(l); }
};

}  // namespace

void When::dumpPDDL(std::ostream& outd, std::string (*name_l)(int), const std::string& ind) {
  std::string text;
  act_text::when_pddl(*this, text, ByName{name_l}, ind, options.output.delete_free);
  outd.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void When::dumpPDDL(std::string& out, LitAppender lit, std::string_view ind) const {
  act_text::when_pddl(*this, out, lit, ind, options.output.delete_free);
}

// ---------------------------------------------------------------- Conds

// Joins wo into the rule with the same condition, if there is one.
namespace {

// Mixes the literals in iteration order, starting from their count, so equal conditions must
// iterate alike to get the same hash.
size_t condition_hash(const LiteralSet& prec) {
  size_t h = prec.size();
  for (int l : prec) h = (h ^ static_cast<size_t>(static_cast<unsigned>(l))) * 0x100000001b3ULL;
  // The table takes the low bits: fold the high ones in.
  h ^= h >> 31;
  h *= 0x9e3779b97f4a7c15ULL;
  return h ^ (h >> 29);
}

}  // namespace

// The position of a rule is implied by the order of calls, so each rule must be added once, in
// list order.
void ConditionIndex::add(size_t hash) {
  hashes_.push_back(hash);
  // At most half full, so probes stay short; a larger table takes the
  // positions again in ascending order.
  if (2 * hashes_.size() > slots_.size()) {
    // Sizes stay powers of two because place masks with size - 1. The ninth hash gives 18 > 16 and
    // moves the table from 16 to 32 slots.
    size_t size = slots_.empty() ? 16 : 2 * slots_.size();
    while (2 * hashes_.size() > size) size *= 2;
    slots_.assign(size, 0);
    for (size_t pos = 0; pos < hashes_.size(); ++pos) place(pos);
  } else {
    place(hashes_.size() - 1);
  }
}

// Probes linearly from the hash's slot, wrapping at the end; it stops because at least half the
// slots are free.
void ConditionIndex::place(size_t pos) {
  const size_t mask = slots_.size() - 1;
  size_t j = hashes_[pos] & mask;
  while (slots_[j] != 0) j = (j + 1) & mask;
  // Stored as position + 1, since 0 marks a free slot.
  slots_[j] = static_cast<uint32_t>(pos + 1);
}

size_t Conds::index_of(const LiteralSet& prec) const {
  if (!by_condition_) {
    for (size_t i = 0; i < conds.size(); ++i)
      if (conds[i].prec == prec) return i;
    return npos;
  }
  // The lambda compares the conditions themselves, so two rules that merely share a hash are not
  // taken as equal.
  const size_t at = by_condition_->find(condition_hash(prec), [&](size_t pos) { return conds[pos].prec == prec; });
  return at == ConditionIndex::none ? npos : at;
}

// Keeps the index in step with a rule just appended.
void Conds::note_added() {
  if (!by_condition_) {
    if (conds.size() < kIndexFrom) return;
    by_condition_ = std::make_unique<ConditionIndex>();
    // Stops short of the newest rule, which the call below adds in either case.
    for (size_t i = 0; i + 1 < conds.size(); ++i) by_condition_->add(condition_hash(conds[i].prec));
  }
  by_condition_->add(condition_hash(conds.back().prec));
}

bool Conds::join_equal_condition(const When& wo) {
  const size_t at = index_of(wo.prec);
  if (at == npos) return false;
  When& w = conds[at];
  // Only effects and comment grow. The condition stays, so its stored hash remains valid, and the
  // earlier rule keeps its own father and index.
  w.eff.insert(wo.eff.begin(), wo.eff.end());
  std::string joined = ". ";
  joined += wo.comment.str();
  w.comment += joined;
  return true;
}

void Conds::addWhen(When& wo, int index) {
  KOVRIN_CHECK(!wo.eff.empty());
  // Written into the caller's rule, even when that rule is then merged instead of appended.
  wo.father = static_cast<size_t>(index);
  if (join_equal_condition(wo)) return;
  conds.push_back(wo);
  note_added();
}

void Conds::addWhen(When&& wo, int index) {
  KOVRIN_CHECK(!wo.eff.empty());
  wo.father = static_cast<size_t>(index);
  if (join_equal_condition(wo)) return;
  // Moved only after the join has failed, since joining still reads wo. From here the rule is read
  // through conds.back().
  conds.push_back(std::move(wo));
  note_added();
}

void Conds::clear() {
  conds.clear();
  // Positions left in the index would point at rules that are gone.
  by_condition_.reset();
}

// ---------------------------------------------------------------- Act

void Act::addWhen(When& w) { conds.addWhen(w, static_cast<int>(index)); }
void Act::addWhen(When&& w) { conds.addWhen(std::move(w), static_cast<int>(index)); }

void Act::addBranch(const LiteralSet& e, Conds& c) {
  // Stamps the caller's rules too, as c is taken by reference; the branch then gets its own copy.
  for (When& w : c) w.index = index;
  branch_eff.emplace_back(e, c);
}

void Act::clear() {
  index = 0;
  ground = 0;
  name.clear();
  // An action without a set cost counts 1, not 0.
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

void Act::dumpPDDL(std::ostream& outd, std::string (*name_l)(int), unsigned ind, bool obs_nondeter, bool obs_determ,
                   bool /*costs: never written*/, int always_true) {
  std::string text;
  // act_pddl takes always_true as a callable; the number is already known here, so the lambda just
  // returns it.
  act_text::act_pddl(*this, text, ByName{name_l}, ind, obs_nondeter, obs_determ, options.output.delete_free,
                     [always_true] { return always_true; });
  outd.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Act::dumpPDDL(std::string& out, LitAppender lit, unsigned ind, bool obs_nondeter, bool obs_determ,
                   int always_true) const {
  act_text::act_pddl(*this, out, lit, ind, obs_nondeter, obs_determ, options.output.delete_free,
                     [always_true] { return always_true; });
}
