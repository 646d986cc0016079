// Clause sets, unit resolution and the shared trace printers.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

using clause = std::set<int>;
using clauses = std::set<clause>;

// Unit resolution of `cs` against `unit`; simplified clauses go to `res`.
// Returns false when a contradiction was found.
bool unit_res(const clauses& cs, clauses& res, std::set<int>& unit);
// The same, taking the clauses out of `cs` instead of copying them.
bool unit_res_consume(clauses& cs, clauses& res, std::set<int>& unit);
// Whether `lits` holds a literal and its negation.
bool has_complementary_pair(const std::set<int>& lits);

namespace t0c {
using lit2tags_t = std::map<int, std::set<std::set<int>>>;
void pset(const std::set<int>& s);
void pmap(const std::map<int, std::set<std::set<int>>>& m);
// Each literal by the name of its atom in `names`.
void ptags(const lit2tags_t& m, const std::vector<std::string>& names);
}  // namespace t0c
