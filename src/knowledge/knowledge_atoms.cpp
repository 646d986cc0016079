/*
 * Numbers the literals of the atoms table inside blocks of translated atoms and turns those
 * numbers back into printable names. create_copy_atoms appends a block to atoms_p and stores its
 * start in the caller's base; k, m, k0 and m0 then compute numbers from the bases kept in
 * knowledge_state, so a block has to exist before its mapping is used. name_l reads names from
 * atoms_p, while name_l_old reads them from atoms.
 */
#include "knowledge/knowledge_atoms.h"

#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/reachability.h"
#include "model/instance_db.h"

KnowledgeState knowledge_state;

void reset_knowledge_state() { knowledge_state = KnowledgeState{}; }

const std::string base_name_l_1 = short_name_first_digits;
const std::string base_name_l_2 = short_name_other_digits;

namespace {
// Position of literal l inside a copy block.
inline int block_offset(int l) { return l > 0 ? 2 * l : -2 * l - 1; }

// With base 0, literal -3 maps to 5 and literal 3 to 6. The result is positive for either sign, so
// callers can negate it to deny the translated atom. A base still at its initial -10000 fails the
// check.
inline int map_into(int base, int l) {
  KOVRIN_CHECK(l != 0);
  KOVRIN_CHECK(base >= 0);
  return base + block_offset(l);
}

inline int lit_atom(int l) { return l < 0 ? -l : l; }
}  // namespace

int k(int l) { return map_into(k_base, l); }
int m(int l) { return map_into(m_base, l); }

int k0(int l) {
  KOVRIN_CHECK(k0_base >= 0);
  // With generate_katoms set, a static atom shares its K atom, so this branch depends on k_base as
  // well.
  if (generate_katoms && static_atoms.count(lit_atom(l))) return k(l);
  return map_into(k0_base, l);
}

int m0(int l) {
  KOVRIN_CHECK(m0_base >= 0);
  if (generate_katoms && static_atoms.count(lit_atom(l))) return m(l);
  return map_into(m0_base, l);
}

void create_copy_atoms(const std::string& mod, int& base) {
  KOVRIN_CHECK(!atoms.empty());
  KOVRIN_CHECK(natoms < atoms.size());
  const int s = static_cast<int>(atoms_p.size());
  // With atoms.size() at 4 the block gets 7 slots: offset 0 stays unnamed, and offsets 1 to 6
  // serve both literals of atoms 1 to 3.
  atoms_p.resize(atoms_p.size() + 2 * atoms.size() - 1);
  // The names are placed through the K mapping over the new block; the
  // previous K base comes back afterwards.
  const int saved = k_base;
  k_base = s;
  // Each name is built in place: one allocation per name.
  auto set_name = [&mod](std::string& name, std::string_view middle, const std::string& atom) {
    name.reserve(mod.size() + middle.size() + atom.size());
    name.append(mod).append(middle).append(atom);
  };
  for (unsigned a = 1; a <= natoms; ++a) {
    const int l = static_cast<int>(a);
    std::string& negative = atoms_p[k(-l)];
    negative.clear();
    set_name(negative, "n_", atoms[a]);
    std::string& positive = atoms_p[k(l)];
    positive.clear();
    set_name(positive, "_", atoms[a]);
  }
  natoms_p = static_cast<unsigned>(s) + 2 * natoms;
  k_base = saved;
  base = s;
}

std::string name_l(int x) {
  KOVRIN_CHECK(x != 0);
  const unsigned v = static_cast<unsigned>(lit_atom(x));
  KOVRIN_CHECK(v < atoms_p.size());
  const std::string& readable = atoms_p[v];
  if (readable.empty()) return std::string();

  std::string r;
  if (!options.output.short_names || atoms_to_keep_name.count(static_cast<int>(v))) {
    r.reserve(readable.size() + 9);
    r += x > 0 ? "(" : "(not (";
    r += readable;
    r += x > 0 ? ")" : "))";
    return r;
  }

  const std::string* kept = saved_prefix_of(readable);
  char code[16];
  // Atom 20 becomes "jb": 20 % 16 = 4 picks j, and the remaining 1 picks b.
  const size_t n = short_name_code(v, code);
  r.reserve((kept ? kept->size() : 0) + n + 8);
  r += x > 0 ? "(" : "(not (";
  if (kept) r += *kept;
  r.append(code, n);
  r += x > 0 ? ")" : "))";
  return r;
}

const std::string* saved_prefix_of(const std::string& readable) {
  for (const std::string& p : prefix_to_save)
    if (readable.compare(0, p.size(), p) == 0) return &p;
  return nullptr;
}

std::string name_l_old(int l) {
  KOVRIN_CHECK(l != 0);
  const unsigned a = static_cast<unsigned>(lit_atom(l));
  KOVRIN_CHECK(a < atoms.size());
  if (l > 0) return "(" + atoms[a] + ")";
  return "(not (" + atoms[a] + "))";
}
