/*
 * Translates literals from ground-atom numbers to instance numbers, one at a time or a whole set.
 */
#include "model/atom_renumbering.h"

#include <cstdlib>
#include <iostream>
#include <iterator>

#include "base/errors.h"
#include "base/input_messages.h"
#include "base/options.h"
#include "model/instance_db.h"

// The sign is carried over: with r2a[7] = 3, literal -7 becomes -3.
int trans_lit(int l, const AtomRenumbering& r2a, bool print) {
  int v = std::abs(l);
  // Checked separately, because the table also reads as 0 beyond its end.
  if (static_cast<size_t>(v) >= r2a.size()) internal_error("literal beyond the renumbering table", __FILE__, __LINE__);
  int m = r2a[v];
  if (print && options.trace.verbose > 4) {
    if (l < 0) std::cout << '-';
    if (static_cast<size_t>(m) < atoms.size()) std::cout << atoms[m];
    if (m == 0) std::cout << " (" << v << ")";
    std::cout << ' ';
  }
  if (m == 0) {
    input_messages() << "to raise: r2a[var] > 0, for var = " << v << '\n';
    end_run(ExitStatus::usage);
  }
  return l < 0 ? -m : m;
}

// Adds to what dst already holds; literals that map to the same number merge.
void trans_and_add(const std::set<int>& src, const AtomRenumbering& r2a, std::set<int>& dst, bool print) {
  // The renumbering keeps the order of most literals: each is likely to go
  // right after the one before.
  auto hint = dst.end();
  for (int l : src) hint = std::next(dst.insert(hint, trans_lit(l, r2a, print)));
  if (print) std::cout << src.size();
}
