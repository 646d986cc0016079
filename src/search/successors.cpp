#include "search/successors.h"

#include <algorithm>
#include <cstring>

namespace search {

SuccessorGenerator::SuccessorGenerator(const Task& task)
    : task_(task), words_(std::max<size_t>(words_for(task.num_atoms()), 1)) {
  const size_t n = task.num_atoms();
  std::vector<char> initially(n, 0);
  for (Atom p : task.init()) initially[p] = 1;
  // Occurrences in preconditions stand in for how many actions watching an
  // atom would be woken; an atom true initially is likely true often.
  std::vector<uint32_t> occurrences(n, 0);
  for (uint32_t a = 0; a < task.num_actions(); ++a)
    for (Atom p : task.pre_pos(a)) ++occurrences[p];
  std::vector<Atom> watch(task.num_actions(), 0);
  watch_begin_.assign(n + 1, 0);
  for (uint32_t a = 0; a < task.num_actions(); ++a) {
    const AtomSpan pre = task.pre_pos(a);
    if (pre.empty()) {
      unwatched_.push_back(a);
      continue;
    }
    Atom best = pre[0];
    for (Atom p : pre) {
      if (std::make_pair(initially[p], occurrences[p]) < std::make_pair(initially[best], occurrences[best])) best = p;
    }
    watch[a] = best;
    ++watch_begin_[best + 1];
  }
  for (size_t p = 0; p < n; ++p) watch_begin_[p + 1] += watch_begin_[p];
  watchers_.resize(watch_begin_[n]);
  std::vector<uint32_t> fill(watch_begin_.begin(), watch_begin_.end() - 1);
  first_cond_.resize(task.num_rules());
  for (uint32_t r = 0; r < task.num_rules(); ++r)
    first_cond_[r] = task.cond_pos(r).empty() ? kNoAtom : task.cond_pos(r)[0];
  watched_mask_.assign(words_, 0);
  found_.assign(task.num_actions() / 64 + 1, 0);
  for (uint32_t a = 0; a < task.num_actions(); ++a) {
    if (task.pre_pos(a).empty()) continue;
    watchers_[fill[watch[a]]++] = a;
    set_atom(watched_mask_.data(), watch[a]);
  }
}

void SuccessorGenerator::applicable(const Word* s, std::vector<uint32_t>& out) {
  out.clear();
  // Found in the order of the watched atoms; marked in a bit set, then read
  // out in increasing order and cleared, which beats sorting when many apply.
  auto found = [&](uint32_t a) {
    const size_t w = a >> 6;
    if (found_[w] == 0) found_words_.push_back(static_cast<uint32_t>(w));
    found_[w] |= Word{1} << (a & 63);
  };
  for (uint32_t a : unwatched_)
    if (holds(s, {}, task_.pre_neg(a))) found(a);
  for (size_t i = 0; i < words_; ++i) {
    for (Word w = s[i] & watched_mask_[i]; w != 0; w &= w - 1) {
      const Atom p = static_cast<Atom>(i * 64 + __builtin_ctzll(w));
      for (uint32_t k = watch_begin_[p]; k < watch_begin_[p + 1]; ++k) {
        const uint32_t a = watchers_[k];
        if (holds(s, task_.pre_pos(a), task_.pre_neg(a))) found(a);
      }
    }
  }
  std::sort(found_words_.begin(), found_words_.end());
  for (uint32_t w : found_words_) {
    for (Word bits = found_[w]; bits != 0; bits &= bits - 1) out.push_back(w * 64 + __builtin_ctzll(bits));
    found_[w] = 0;
  }
  found_words_.clear();
}

void SuccessorGenerator::apply(const Word* s, uint32_t a, Word* next) {
  std::memcpy(next, s, words_ * sizeof(Word));
  // Conditions read s, never next, so every rule sees the state before the
  // step; all deletes go before any add, so adds win.
  fired_.clear();
  for (uint32_t r = task_.rules_begin(a); r < task_.rules_end(a); ++r) {
    const Atom first = first_cond_[r];
    if (first != kNoAtom && !test(s, first)) continue;  // the common case, from one array
    if (!holds(s, task_.cond_pos(r), task_.cond_neg(r))) continue;
    fired_.push_back(r);
    for (Atom p : task_.dels(r)) clear_atom(next, p);
  }
  for (uint32_t r : fired_)
    for (Atom p : task_.adds(r)) set_atom(next, p);
}

}  // namespace search
