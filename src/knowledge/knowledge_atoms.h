// Numbering and naming of the translated (knowledge) atoms.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "knowledge/run_state.h"

inline auto& atoms_p = knowledge_state.atoms_p;
inline auto& natoms_p = knowledge_state.natoms_p;
inline auto& atoms_p_todel = knowledge_state.atoms_p_todel;
inline auto& atoms_p_not_todel = knowledge_state.atoms_p_not_todel;
inline auto& k_base = knowledge_state.k_base;
inline auto& m_base = knowledge_state.m_base;
inline auto& k0_base = knowledge_state.k0_base;
inline auto& m0_base = knowledge_state.m0_base;
inline auto& generate_katoms = knowledge_state.generate_katoms;
inline auto& atoms_to_keep_name = knowledge_state.atoms_to_keep_name;
inline auto& prefix_to_save = knowledge_state.prefix_to_save;
extern const std::string base_name_l_1;
extern const std::string base_name_l_2;

int k(int l);
int m(int l);
int k0(int l);
int m0(int l);
void create_copy_atoms(const std::string& mod, int& base);
std::string name_l(int x);
// The digits of short names (base_name_l_1 and base_name_l_2).
inline constexpr char short_name_first_digits[] = "bcghjklmqrtuvxyz";
inline constexpr char short_name_other_digits[] = "abcdefghijklmnopqsrtuvwxyz1234567890";
// The short name of atom v: one digit from the 16-letter alphabet, then
// base 36 for the rest, least significant first. Writes at most 8 bytes to
// `out` and returns how many.
inline size_t short_name_code(unsigned v, char* out) {
  size_t n = 0;
  out[n++] = short_name_first_digits[v % 16];
  for (unsigned rest = v / 16; rest != 0; rest /= 36) out[n++] = short_name_other_digits[rest % 36];
  return n;
}
// The saved prefix a readable name starts with, if any.
const std::string* saved_prefix_of(const std::string& readable);
std::string name_l_old(int l);
