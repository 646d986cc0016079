// Numbering and naming of the translated (knowledge) atoms.
#pragma once
#include <set>
#include <string>
#include <vector>

extern std::vector<std::string> atoms_p;
extern unsigned natoms_p;
extern std::set<int> atoms_p_todel;
extern std::set<int> atoms_p_not_todel;
extern int k_base;
extern int m_base;
extern int k0_base;
extern int m0_base;
extern int generate_katoms;
extern std::set<int> atoms_to_keep_name;
extern std::vector<std::string> prefix_to_save;
extern const std::string base_name_l_1;
extern const std::string base_name_l_2;

int k(int l);
int m(int l);
int k0(int l);
int m0(int l);
void create_copy_atoms(const std::string& mod, int& base);
std::string name_l(int x);
std::string name_l_old(int l);
