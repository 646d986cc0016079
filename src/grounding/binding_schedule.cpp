// The scheduler of waiting bindings: a binding of an incremental schema that
// failed on an unreachable atom waits for that atom, and is tried again in
// the pass it comes due in, in enumeration order. Waking costs a read of one
// contiguous list per atom that becomes reachable; a schema's turn sorts its
// due bindings once (a radix sort on their orders) and merges those that
// come due during it through a heap. It reads the enumeration cursor.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grounding/reachability_detail.h"
#include "pddl/parse_tree.h"

namespace reach {

namespace {

// A pass of the fixpoint tries every binding again, in the same order, but
// only a binding pruned on an atom that has become reachable since can turn
// out differently: bindings kept stay kept (reachability only grows, and
// these schemas have no negated preconditions), pruned ones stay pruned
// until their atom is reachable, and a binding found again only adds what
// it added before. So a pass tries only those bindings, in the order the
// whole enumeration would reach them: a binding whose atom becomes
// reachable before the enumeration would reach it in this pass is tried in
// this pass, otherwise in the next. Atoms are looked up first by the same
// tests in the same order, so their numbers do not change either.
//
// A binding of a schema whose orders fit (see orderOf) is known by its
// order alone; the others keep a record of their path.
struct pending_t {
  int schema;
  int level;       // position in the binding order of the last bound parameter
  uint32_t path;   // offset in pendingPaths: the candidate index at each level
};

// A binding waiting or due, with what orders it, so that ordering it reads
// no record.
struct due_t {
  uint64_t order;  // orderOf its path; 0 when the schema's paths do not fit
  int schema;
  int id;          // its record in pendings; -1 when its order tells its path
};

struct order_field_t {
  int shift;
  uint64_t mask;
};

// The schedule of one fixpoint; resetScheduleState() puts a fresh one in
// place.
struct ScheduleState {
  std::vector<pending_t> pendings;
  std::vector<int> pendingPaths;
  // By atom number: position + 1 in waitLists of the bindings waiting for it,
  // 0 for none. A list is contiguous, so waking many bindings reads no
  // scattered records.
  std::vector<int> waiting;
  std::vector<std::vector<due_t>> waitLists;
  std::vector<int> freeWaitLists;  // emptied, kept with their room
  size_t waitedAtoms = 0;          // atoms with a binding waiting
  // Bindings due in this pass of schemas after the one under test, by
  // schema, in no order: each is sorted once when its schema's turn comes.
  std::vector<std::vector<due_t>> dueAhead;
  // Bindings due in this pass of the schema under test after the cursor,
  // and the sorted ones of its turn, with the next to try.
  std::vector<due_t> dueNow;  // heap
  std::vector<due_t> dueSorted;
  size_t dueSortedNext = 0;
  std::vector<due_t> dueNext;  // bindings to try in the next pass
  // Per schema, per level: the bits of the level's digit in a path's order
  // (see orderOf); empty when a path may not fit in 64 bits.
  std::vector<std::vector<order_field_t>> orderFields;
};
ScheduleState schedule;
auto& pendings = schedule.pendings;
auto& pendingPaths = schedule.pendingPaths;
auto& waiting = schedule.waiting;
auto& waitLists = schedule.waitLists;
auto& freeWaitLists = schedule.freeWaitLists;
auto& waitedAtoms = schedule.waitedAtoms;
auto& dueAhead = schedule.dueAhead;
auto& dueNow = schedule.dueNow;
auto& dueSorted = schedule.dueSorted;
auto& dueSortedNext = schedule.dueSortedNext;
auto& dueNext = schedule.dueNext;
auto& orderFields = schedule.orderFields;

// Whether pending `p` comes after the binding under test in enumeration
// order (a binding comes before the bindings that extend it).
bool afterCursor(const pending_t& p) {
  const int* path = &pendingPaths[p.path];
  int n = std::min(p.level, cursor.level) + 1;
  for (int i = 0; i < n; ++i)
    if (path[i] != cursor.path[i]) return path[i] > cursor.path[i];
  return p.level > cursor.level;
}

// The enumeration order of the paths of a schema as one number: the
// candidate index + 1 of each level in a bit field of its own, the first
// level highest, 0 for the levels below the binding, so a binding comes
// before its extensions. Equal orders of different bindings only when they
// do not fit. Whole bit fields let the path be read back without dividing.
uint64_t orderOf(int schema, const int* path, int level) {
  const std::vector<order_field_t>& f = orderFields[static_cast<size_t>(schema)];
  if (f.empty()) return 0;
  uint64_t order = 0;
  for (int l = 0; l <= level; ++l) order |= static_cast<uint64_t>(path[l] + 1) << f[static_cast<size_t>(l)].shift;
  return order;
}

// Heap order: the binding the enumeration reaches first on top.
bool reachedLater(int x, int y) {
  const pending_t& a = pendings[static_cast<size_t>(x)];
  const pending_t& b = pendings[static_cast<size_t>(y)];
  if (a.schema != b.schema) return a.schema > b.schema;
  const int* pa = &pendingPaths[a.path];
  const int* pb = &pendingPaths[b.path];
  int n = std::min(a.level, b.level) + 1;
  for (int i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] > pb[i];
  return a.level > b.level;
}

bool dueLater(const due_t& a, const due_t& b) {
  if (a.schema != b.schema) return a.schema > b.schema;
  if (a.order != b.order) return a.order > b.order;
  // Equal orders that fit are one binding (sorting compares an element
  // with itself).
  return a.id >= 0 && b.id >= 0 && reachedLater(a.id, b.id);
}

bool dueEarlier(const due_t& a, const due_t& b) { return dueLater(b, a); }

// Sorts bindings of one schema whose orders fit, by order: a radix sort
// on the order's bits beats comparisons on the large lists of some passes.
void sortByOrder(std::vector<due_t>& due, std::vector<due_t>& spare) {
  if (due.size() < 256) {
    std::sort(due.begin(), due.end(), [](const due_t& a, const due_t& b) { return a.order < b.order; });
    return;
  }
  constexpr int DIGIT_BITS = 11;
  constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
  uint64_t bits = 0;
  for (const due_t& d : due) bits |= d.order;
  std::vector<uint32_t> count(DIGITS);
  spare.resize(due.size());
  for (int shift = 0; shift < 64 && (bits >> shift) != 0; shift += DIGIT_BITS) {
    std::fill(count.begin(), count.end(), 0);
    for (const due_t& d : due) ++count[(d.order >> shift) & (DIGITS - 1)];
    uint32_t sum = 0;
    for (uint32_t& c : count) {
      const uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (const due_t& d : due) spare[count[(d.order >> shift) & (DIGITS - 1)]++] = d;
    due.swap(spare);
  }
}

// The binding under test as a pending one; `id` is its record, if it has
// one already.
due_t keepPending(int id) {
  if (id >= 0) return {0, cursor.schema, id};
  if (!orderFields[static_cast<size_t>(cursor.schema)].empty())
    return {orderOf(cursor.schema, cursor.path, cursor.level), cursor.schema, -1};
  pending_t p{cursor.schema, cursor.level, static_cast<uint32_t>(pendingPaths.size())};
  pendingPaths.insert(pendingPaths.end(), cursor.path, cursor.path + cursor.level + 1);
  pendings.push_back(p);
  return {0, cursor.schema, static_cast<int>(pendings.size()) - 1};
}

void waitFor(const due_t& due, int atom) {
  if (static_cast<size_t>(atom) >= waiting.size())
    waiting.resize(std::max<size_t>(static_cast<size_t>(atom) + 1, 2 * waiting.size()), 0);
  int& slot = waiting[static_cast<size_t>(atom)];
  if (slot == 0) {
    ++waitedAtoms;
    if (!freeWaitLists.empty()) {
      slot = freeWaitLists.back() + 1;
      freeWaitLists.pop_back();
    } else {
      waitLists.emplace_back();
      slot = static_cast<int>(waitLists.size());
    }
  }
  waitLists[static_cast<size_t>(slot) - 1].push_back(due);
}

}  // namespace

void wake(int a) {
  if (waitedAtoms == 0 || a < 0 || static_cast<size_t>(a) >= waiting.size() || waiting[static_cast<size_t>(a)] == 0)
    return;
  const int list = waiting[static_cast<size_t>(a)] - 1;
  bool cursorKnown = false;
  uint64_t cursorOrder = 0;
  for (const due_t& due : waitLists[static_cast<size_t>(list)]) {
    if (due.schema > cursor.schema) {
      dueAhead[static_cast<size_t>(due.schema)].push_back(due);
      continue;
    }
    bool after = false;
    if (due.schema == cursor.schema) {
      if (due.id >= 0) {
        after = afterCursor(pendings[static_cast<size_t>(due.id)]);
      } else {
        if (!cursorKnown) cursorOrder = orderOf(cursor.schema, cursor.path, cursor.level);
        cursorKnown = true;
        // Orders that fit are distinct and follow the enumeration.
        after = due.order > cursorOrder;
      }
    }
    if (after) {
      dueNow.push_back(due);
      std::push_heap(dueNow.begin(), dueNow.end(), dueLater);
    } else {
      dueNext.push_back(due);
    }
  }
  waitLists[static_cast<size_t>(list)].clear();
  freeWaitLists.push_back(list);
  waiting[static_cast<size_t>(a)] = 0;
  --waitedAtoms;
}

void startSchedule(size_t schemas) {
  pendings.clear();
  pendingPaths.clear();
  waiting.clear();
  waitLists.clear();
  freeWaitLists.clear();
  waitedAtoms = 0;
  dueAhead.assign(schemas, {});
  dueNow.clear();
  dueSorted.clear();
  dueSortedNext = 0;
  dueNext.clear();
}

void buildOrders(const std::vector<char>& incremental) {
  orderFields.assign(static_cast<size_t>(_low_numberSchema), {});
  for (int i = 0; i < _low_numberSchema; ++i) {
    if (!incremental[static_cast<size_t>(i)]) continue;
    int n = countParameters(_low_schemaTable[i]);
    std::vector<order_field_t> f(static_cast<size_t>(n));
    int shift = 0;
    for (int l = n; l-- > 0 && shift < 64;) {
      const std::vector<int>& candidates = candidatesOf(i, l);
      const uint64_t count = static_cast<uint64_t>(std::find(candidates.begin(), candidates.end(), 0) - candidates.begin());
      const int width = count == 0 ? 0 : 64 - __builtin_clzll(count);
      f[static_cast<size_t>(l)] = {shift, width == 0 ? 0 : ~uint64_t{0} >> (64 - width)};
      shift += width;
    }
    if (shift < 64) orderFields[static_cast<size_t>(i)] = std::move(f);
  }
}

void waitForAtom(int id, int atom) { waitFor(keepPending(id), atom); }

void retryNextPass(int id) { dueNext.push_back(keepPending(id)); }

void startPass() {
  for (const due_t& due : dueNext) dueAhead[static_cast<size_t>(due.schema)].push_back(due);
  dueNext.clear();
}

void beginTurn(int schema) {
  // Those due before its turn, sorted at once; those that come due during
  // it are after the cursor, and a heap merges them in.
  dueSorted.swap(dueAhead[static_cast<size_t>(schema)]);
  dueAhead[static_cast<size_t>(schema)].clear();
  if (!orderFields[static_cast<size_t>(schema)].empty())
    sortByOrder(dueSorted, dueAhead[static_cast<size_t>(schema)]);
  else
    std::sort(dueSorted.begin(), dueSorted.end(), dueEarlier);
  dueAhead[static_cast<size_t>(schema)].clear();
  dueSortedNext = 0;
}

bool nextDue(int schema, int* id, int* level) {
  due_t due;
  const bool fromHeap = !dueNow.empty() && (dueSortedNext == dueSorted.size() ||
                                            dueLater(dueSorted[dueSortedNext], dueNow.front()));
  if (fromHeap) {
    std::pop_heap(dueNow.begin(), dueNow.end(), dueLater);
    due = dueNow.back();
    dueNow.pop_back();
  } else if (dueSortedNext < dueSorted.size()) {
    due = dueSorted[dueSortedNext++];
  } else {
    return false;
  }
  *id = due.id;
  const std::vector<order_field_t>& fields = orderFields[static_cast<size_t>(schema)];
  *level = -1;
  if (!fields.empty()) {
    // The path from its order: the record is likely out of cache.
    for (size_t l = 0; l < fields.size(); ++l) {
      uint64_t digit = due.order >> fields[l].shift & fields[l].mask;
      if (digit == 0) break;
      cursor.path[l] = static_cast<int>(digit - 1);
      *level = static_cast<int>(l);
    }
  } else {
    const pending_t& p = pendings[static_cast<size_t>(due.id)];
    *level = p.level;
    std::copy(pendingPaths.begin() + p.path, pendingPaths.begin() + p.path + static_cast<uint32_t>(p.level) + 1,
              cursor.path);
  }
  return true;
}

void endSchedule() {
  std::vector<pending_t>().swap(pendings);
  std::vector<int>().swap(pendingPaths);
  std::vector<int>().swap(waiting);
  std::vector<std::vector<due_t>>().swap(waitLists);
  std::vector<int>().swap(freeWaitLists);
  waitedAtoms = 0;
  std::vector<std::vector<due_t>>().swap(dueAhead);
  std::vector<due_t>().swap(dueSorted);
  std::vector<std::vector<order_field_t>>().swap(orderFields);
}

void releaseSchedule() {
  std::vector<due_t>().swap(dueNow);
  std::vector<due_t>().swap(dueNext);
}

void resetScheduleState() { schedule = ScheduleState{}; }

}  // namespace reach
