// The tables of the knowledge translation, in one object: `knowledge_state`
// lives from the start of a run to the start of the next, when
// reset_knowledge_state gives it back its value at program start. The
// headers of the folder name its members as before.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/literal_set.h"

using lit_map_f = int (*)(int);

// What the tag translation adds to the K effects of a literal: its support
// and cancellation rules at the empty tag. The driver installs them for the
// tag translation (-t0), on every run; that translation needs them.
struct TagRules {
  void (*support)(int lit, LiteralSet& eff, bool do_cancel) = nullptr;
  void (*cancellation)(int lit, LiteralSet& eff) = nullptr;
};

struct KnowledgeState {
  // The translated atoms (knowledge_atoms.h).
  std::vector<std::string> atoms_p;
  unsigned natoms_p = 0;
  std::set<int> atoms_p_todel;
  std::set<int> atoms_p_not_todel;
  int k_base = -10000;
  int m_base = -10000;
  int k0_base = -10000;
  int m0_base = -10000;
  int generate_katoms = 0;
  std::set<int> atoms_to_keep_name;
  std::vector<std::string> prefix_to_save;
  // The basic translation (basic_translation.h).
  std::vector<lit_map_f> assert_lit_func;
  std::map<std::string, bool> k_0_done;
  size_t old_num_lit_eff = 0;
  int t0_fail_pred_n = -1;
  TagRules tag_rules;
  // Dynamic labels (labels.h).
  std::map<std::pair<int, std::set<int>>, int> labels;
  std::map<std::pair<int, std::set<int>>, int> label_flags;
  // Merge actions (merge_actions.h).
  std::vector<int> merge_flags;
};
extern KnowledgeState knowledge_state;

void reset_knowledge_state();
