/*
 * Checks a plan against a problem whose initial state is only partly known, by replaying it from
 * every initial state the knowledge allows. load_conformant forks a child that runs the front end,
 * whose results sit in global tables, and hands the grounded model back through a temporary text
 * file. That keeps the parent's own tables untouched, and it means write_model and read_model must
 * agree on the record format. initial_states and simulate both rely on enumerate_states, the first
 * collecting the states and the second running the plan in each and stopping at the first failure.
 */
#include "support/conformant_sim.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <unordered_map>

#include "base/errors.h"
#include "base/options.h"
#include "grounding/atom_table.h"
#include "grounding/reachability.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"
#include "pddl/parser.h"
#include "pddl/scanner.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file that cannot be opened gives an empty string, so child_main tests for existence first.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the child: front end, grounding, instance database ---------------------

// Earlier in-process tests may have filled these tables; the child starts
// from empty ones.
void empty_tables() {
  resetFrontEnd();
  resetAtomIndexes();
  grounded_schema.clear();
  reachable_atoms.clear();
  negative_precs.clear();
  static_atoms.clear();
  static_positive_atoms.clear();
  numberReachableAtoms = 0;
  clearAtomHashBuckets();
  numberAtoms = 0;
  atoms.clear();
  natoms = 0;
  r2a.clear();
  all_atoms.clear();
  unknown.clear();
  simple_unknown.clear();
  known.clear();
  true_literals.clear();
  oneof.clear();
  disj.clear();
  disj_orig.clear();
  lit_unknown.clear();
  disj_orig_lits.clear();
  oneof_lits.clear();
  actions.clear();
  observations.clear();
  ground2action.clear();
  action_disjunct.clear();
  observation_disjunct.clear();
  precs_literals.clear();
  goal_literals.clear();
  dummy_pred_n = 0;
  dir_actions = nullptr;
  // Options are inherited across the fork too, so these are put back to fixed values. child_main
  // sets negative_preconditions after this call, from its argument.
  options.trace.verbose = 0;
  options.input.oneof_as_or = false;
  options.contingent.enabled = false;
}

template <class C>
void put_lits(std::ostream& o, const char* tag, const C& lits) {
  // An empty list is written as the bare tag, which read_model takes as a record with no literals.
  o << tag;
  for (int l : lits) o << ' ' << l;
  o << '\n';
}

// One record per line; names take the rest of their line.
void write_model(std::ostream& o) {
  // natoms is the highest index in use, so natoms + 1 names follow and line positions match atom
  // numbers.
  o << "atoms " << natoms + 1 << '\n';
  for (unsigned a = 0; a <= natoms; ++a) o << atoms[a] << '\n';
  put_lits(o, "true", true_literals);
  put_lits(o, "unknown", unknown);
  for (const auto& g : oneof) put_lits(o, "oneof", g);
  for (const auto& c : disj) put_lits(o, "disj", c);
  put_lits(o, "goal", goal_literals);
  // The count leaves out one entry. The test for empty comes first because size() is unsigned and
  // 0 - 1 would wrap.
  o << "observations " << (observations.empty() ? 0 : observations.size() - 1) << '\n';
  // Entry 0 is written as well, so that indexes match on both sides; simulate starts at 1. The
  // records after an "action" line belong to that action, and each "then" belongs to the "when"
  // just before it.
  for (size_t i = 0; i < actions.size(); ++i) {
    const Act& a = actions[i];
    o << "action " << a.name << '\n';
    o << "original " << original_action_name(i) << '\n';
    put_lits(o, "prec", a.prec);
    put_lits(o, "eff", a.eff);
    for (const When& w : a.conds) {
      put_lits(o, "when", w.prec);
      put_lits(o, "then", w.eff);
    }
  }
  // Lets the reader tell a complete model from one that was cut short.
  o << "end\n";
}

[[noreturn]] void child_main(const std::string& domain, const std::string& problem, const std::string& model_path,
                             bool negative_preconditions) {
  empty_tables();
  options.input.negative_preconditions = negative_preconditions;
  // The front end ends a run on bad input with RunEnd; its status ends the child.
  try {
    int rv = 0;
    for (const std::string& file : {domain, problem}) {
      if (!fs::exists(file)) {
        // std::endl flushes the message, which _exit would otherwise discard.
        std::cout << "cannot read " << file << std::endl;
        _exit(255);
      }
      const std::string text = slurp(file);
      // The line counter and file name are set anew for each file before its parse. The two
      // results are summed, so a failure in either one stops the child with status 2.
      lineno = 1;
      _low_yyfile = file;
      scanner_set_input(text);
      rv += yyparse();
    }
    if (rv != 0) {
      std::cout << "parse failed (" << rv << ")" << std::endl;
      _exit(2);
    }
    rescue_later();
    expandSchemaEffects();
    initialize();
    initInstanceDB();
  } catch (const RunEnd& end) {
    std::cout.flush();
    _exit(end.code());
  }
  if (!goal_never_holds.empty()) {
    // Nothing to simulate: an empty goal would pass every plan.
    std::cout << "the goal can never hold: " << goal_never_holds << std::endl;
    _exit(3);
  }
  {
    // The block closes the stream on leaving. _exit runs no destructors, so records still buffered
    // at that point would be lost.
    std::ofstream out(model_path, std::ios::binary | std::ios::trunc);
    write_model(out);
    if (!out) _exit(4);
  }
  std::cout.flush();
  fflush(stdout);
  // _exit: no atexit handlers or leak checks of the test process in the child.
  _exit(0);
}

bool parse_lits(std::istringstream& in, std::vector<int>& out) {
  // Extraction ends either at the end of the line, which is success, or at text such as "x" that
  // is no number, which stops it before the end and gives false.
  int x;
  while (in >> x) out.push_back(x);
  return in.eof();
}

// Reads what write_model wrote; an empty string on success.
std::string read_model(std::istream& in, ConformantProblem& p) {
  std::string line;
  // line is captured by reference, so the message quotes the record being read at the time of the
  // failure.
  auto fail = [&](const std::string& why) { return "bad model record '" + line + "': " + why; };
  if (!std::getline(in, line) || line.rfind("atoms ", 0) != 0) return fail("expected atoms");
  const long n = std::atol(line.c_str() + 6);
  if (n < 3) return fail("too few atoms");
  for (long i = 0; i < n; ++i) {
    if (!std::getline(in, line)) return fail("atom names end early");
    p.atoms.push_back(line);
  }
  // Points into p.actions, which may move its elements when it grows, so it is set again after
  // every emplace_back.
  GroundAction* act = nullptr;
  bool ended = false;
  while (!ended && std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "action") {
      p.actions.emplace_back();
      act = &p.actions.back();
      // Skips the seven characters of "action " and takes the rest, because a name may contain
      // spaces. The "original" record does the same with nine.
      act->name = line.size() > 7 ? line.substr(7) : "";
      continue;
    }
    if (act && tag == "original") {
      act->original = line.size() > 9 ? line.substr(9) : "";
      continue;
    }
    if (tag == "observations") {
      s >> p.observations;
      continue;
    }
    if (tag == "end") {
      ended = true;
      continue;
    }
    std::vector<int> lits;
    // Later code uses the absolute value of a literal as an index into the atoms, so the range is
    // settled here. Zero is refused because it cannot carry a sign.
    if (!parse_lits(s, lits)) return fail("not a literal list");
    for (int l : lits)
      if (l == 0 || static_cast<size_t>(std::abs(l)) >= p.atoms.size()) return fail("literal out of range");
    if (tag == "true") {
      p.true_literals.insert(lits.begin(), lits.end());
    } else if (tag == "unknown") {
      p.unknown.insert(lits.begin(), lits.end());
    } else if (tag == "oneof") {
      p.oneof.emplace_back(lits.begin(), lits.end());
    } else if (tag == "disj") {
      p.disj.emplace_back(lits.begin(), lits.end());
    } else if (tag == "goal") {
      p.goal_literals.insert(lits.begin(), lits.end());
    } else if (act && tag == "prec") {
      act->prec = lits;
    } else if (act && tag == "eff") {
      act->eff = lits;
    } else if (act && tag == "when") {
      // Opens a conditional effect with an empty result, which the following "then" record fills
      // in.
      act->conds.push_back({lits, {}});
    } else if (act && tag == "then" && !act->conds.empty()) {
      act->conds.back().eff = lits;
    } else {
      return fail("unexpected");
    }
  }
  if (!ended) return "model ends early";
  // Entry 0 is never executed: simulate uses index 0 to mark a skipped step.
  if (p.actions.empty()) return "model has no action placeholder";
  return "";
}

std::string temp_path(const char* what) {
  std::string tmpl = (fs::temp_directory_path() / (std::string("kovrin-") + what + "-XXXXXX")).string();
  // mkstemp replaces the X characters in tmpl and creates the file. Closing the descriptor leaves
  // the file in place, so the name stays taken and can be opened later without O_CREAT.
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return "";
  close(fd);
  return tmpl;
}

// ---- initial states ---------------------------------------------------------

inline void set_bit(SimState& s, int a) { s[a >> 6] |= uint64_t{1} << (a & 63); }
inline void clear_bit(SimState& s, int a) { s[a >> 6] &= ~(uint64_t{1} << (a & 63)); }

size_t words_for(const ConformantProblem& p) { return (p.atoms.size() + 63) / 64; }

// Depth-first enumeration over the free atoms; a clause is checked once its
// last free atom is assigned. `visit` returns false to stop. Returns an error
// text, empty on success.
std::string enumerate_states(const ConformantProblem& p, size_t cap,
                             const std::function<bool(const SimState&)>& visit) {
  const size_t n_atoms = p.atoms.size();
  // Atoms start as false, so whatever is neither known true nor unknown is false in every initial
  // state.
  std::vector<int> fixed(n_atoms, 0);  // 1 true, 0 false, -1 free
  for (int l : p.true_literals)
    if (l > 0) fixed[l] = 1;
  // A second pass, so that every positive literal is already recorded whatever order the set
  // yields them in.
  for (int l : p.true_literals)
    if (l < 0 && fixed[-l] == 1)
      return "the initial situation is contradictory: " + p.atoms[-l] + " is both true and false";
  std::vector<int> free_atoms;
  std::vector<long> free_pos(n_atoms, -1);
  for (int a : p.unknown) {
    // An atom with a known value is not free, even if it is also listed as unknown.
    if (p.true_literals.count(a) || p.true_literals.count(-a)) continue;
    fixed[a] = -1;
    free_pos[a] = static_cast<long>(free_atoms.size());
    free_atoms.push_back(a);
  }
  const size_t n = free_atoms.size();

  // Free atoms no constraint mentions double the count each: refuse early.
  std::vector<char> constrained(n, 0);
  for (const auto* groups : {&p.disj, &p.oneof})
    for (const auto& c : *groups)
      for (int l : c)
        if (free_pos[std::abs(l)] >= 0) constrained[free_pos[std::abs(l)]] = 1;
  // If any state exists at all, each loose atom doubles the count. With a cap of 10, three loose
  // atoms (8) pass and four (16) are refused. The test against 63 comes first to keep the shift
  // within the width of size_t.
  const size_t loose = static_cast<size_t>(std::count(constrained.begin(), constrained.end(), 0));
  if (loose >= 63 || (size_t{1} << loose) > cap)
    return std::to_string(loose) + " unconstrained unknown atoms: more than " + std::to_string(cap) +
           " initial states";

  std::vector<int> value(n, -1);
  // Literal -5 is true when atom 5 is false. The value is looked up through free_pos only for free
  // atoms, as it is -1 for the others.
  auto lit_value = [&](int l) {  // 1 true, 0 false, -1 open
    int a = std::abs(l);
    int v = fixed[a] >= 0 ? fixed[a] : value[free_pos[a]];
    if (v < 0) return -1;
    return (l > 0) == (v == 1) ? 1 : 0;
  };
  // A clause is violated only when all its literals are false; an open literal keeps it alive.
  auto violated = [&](const std::set<int>& c) {
    for (int l : c)
      if (lit_value(l) != 0) return false;
    return true;
  };
  // Lists each clause under the position of its last free atom: one over positions 0 and 2 is
  // checked at 2, the first moment it is fully decided. The pointers refer to the sets in p.disj.
  std::vector<std::vector<const std::set<int>*>> check_at(n);
  for (const auto& c : p.disj) {
    long last = -1;
    for (int l : c) last = std::max(last, free_pos[std::abs(l)]);
    // Without a free atom the clause has the same value in every state, so it is decided once,
    // before the search.
    if (last < 0) {
      if (violated(c)) return "an initial clause is false in every state";
    } else {
      check_at[last].push_back(&c);
    }
  }

  // One state is updated in place. Backtracking leaves old bits behind, but each free atom is
  // written again before k reaches n.
  SimState s(words_for(p), 0);
  for (size_t a = 0; a < n_atoms; ++a)
    if (fixed[a] == 1) set_bit(s, static_cast<int>(a));
  size_t count = 0;
  size_t k = 0;
  // k is the number of free atoms currently assigned, and each position goes from -1 to 0 to 1 and
  // back to -1. Two unconstrained atoms are therefore visited as 00, 01, 10, 11.
  while (true) {
    if (k == n) {
      bool ok = true;
      // These groups are tested only on complete assignments: exactly one literal of each must be
      // true.
      for (const auto& g : p.oneof) {
        int t = 0;
        for (int l : g) t += lit_value(l) == 1;
        if (t != 1) ok = false;
      }
      if (ok) {
        // Counting comes before the visit, so at most cap states are visited and the next one ends
        // with an error.
        if (++count > cap) return "more than " + std::to_string(cap) + " initial states";
        // A stop requested by the visitor is not an error here; the caller has to remember why it
        // stopped.
        if (!visit(s)) return "";
      }
      // With no free atoms there is just one assignment, and the decrement below would wrap the
      // unsigned k.
      if (n == 0) break;
      --k;
      continue;
    }
    // Both values have been tried, so the position is reopened and the search goes back one; at
    // position 0 it is finished.
    if (value[k] == 1) {
      value[k] = -1;
      if (k == 0) break;
      --k;
      continue;
    }
    value[k] += 1;
    if (value[k] == 1)
      set_bit(s, free_atoms[k]);
    else
      clear_bit(s, free_atoms[k]);
    bool bad = false;
    for (const auto* c : check_at[k])
      if (violated(*c)) {
        bad = true;
        break;
      }
    // When a clause is violated k stays put, so the next round tries the other value or
    // backtracks. All assignments below this point are skipped.
    if (!bad) ++k;
  }
  if (count == 0) return "no initial state satisfies the initial situation";
  return "";
}

std::string lit_text(const ConformantProblem& p, int l) { return (l < 0 ? "not " : "") + p.atoms[std::abs(l)]; }

}  // namespace

bool holds(const SimState& s, int literal) {
  const int a = std::abs(literal);
  const bool v = (s[a >> 6] >> (a & 63)) & 1u;
  return literal > 0 ? v : !v;
}

std::string describe_state(const ConformantProblem& p, const SimState& s) {
  std::string out = "{";
  // Only atoms listed as unknown are shown, since the others have the same value in every initial
  // state.
  for (int a : p.unknown)
    if (holds(s, a)) out += (out.size() > 1 ? " " : "") + p.atoms[a];
  return out + "}";
}

ConformantLoad load_conformant(const std::string& domain_path, const std::string& problem_path,
                               bool negative_preconditions) {
  ConformantLoad r;
  const std::string model_path = temp_path("model"), out_path = temp_path("frontend");
  if (model_path.empty() || out_path.empty()) {
    r.error = "cannot create temporary files";
    return r;
  }
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::cout.flush();
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    r.error = "fork failed";
    return r;
  }
  if (pid == 0) {
    // There is no O_CREAT because temp_path already made the file. Standard output and error both
    // go to it, so the parent can quote them.
    int fd = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    // Never returns, which keeps the child out of the parent's code below.
    child_main(domain_path, problem_path, model_path, negative_preconditions);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.output = slurp(out_path);
  // Folds both endings into one number in the manner of a shell: a child ended by signal 11 gives
  // 139.
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (status != 0) {
    // Quotes at most the last 2000 characters; r.output keeps the whole text.
    r.error = "the front end stopped with status " + std::to_string(status) + ": " +
              r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  } else {
    std::ifstream in(model_path, std::ios::binary);
    ConformantProblem p;
    r.error = read_model(in, p);
    if (r.error.empty()) r.problem = std::move(p);
  }
  // The overloads taking an error_code do not throw, so a failed removal does not disturb the
  // result.
  std::error_code ec;
  fs::remove(model_path, ec);
  fs::remove(out_path, ec);
  return r;
}

InitialStates initial_states(const ConformantProblem& p, size_t cap) {
  InitialStates r;
  r.error = enumerate_states(p, cap, [&](const SimState& s) {
    r.states.push_back(s);
    return true;
  });
  // States collected before an error, such as exceeding the cap, are an incomplete set and are
  // dropped.
  if (!r.error.empty()) r.states.clear();
  return r;
}

SimResult simulate(const ConformantProblem& p, const std::vector<std::string>& plan, size_t cap) {
  SimResult r;
  std::unordered_map<std::string, size_t> by_name;
  // Copies made for the disjuncts of one precondition stand for one action
  // of the problem: a step of any of them (or of the original's name) needs
  // some disjunct to hold.
  std::unordered_map<std::string, std::vector<size_t>> copies;
  // Starts at 1 because index 0 means a skipped step.
  for (size_t i = 1; i < p.actions.size(); ++i) {
    by_name.emplace(lower(p.actions[i].name), i);
    if (p.actions[i].original != p.actions[i].name) copies[lower(p.actions[i].original)].push_back(i);
  }
  // Added after the actions' own names. emplace does not replace an entry, so an action with that
  // very name keeps it.
  for (const auto& [original, members] : copies) by_name.emplace(original, members.front());
  auto all_hold = [](const SimState& s, const std::vector<int>& lits) {
    return std::all_of(lits.begin(), lits.end(), [&](int l) { return holds(s, l); });
  };
  std::vector<size_t> steps(plan.size(), 0);  // 0: skipped
  // A name that matches no action is counted and left out of the replay instead of failing the
  // plan; the count appears in the success message.
  for (size_t i = 0; i < plan.size(); ++i) {
    auto it = by_name.find(lower(plan[i]));
    if (it == by_name.end())
      ++r.skipped_steps;
    else
      steps[i] = it->second;
  }

  std::vector<char> fired;
  std::string failure;
  SimState next;
  // Replays the plan from one initial state. On the first problem it records the message in
  // failure and returns false, which ends the enumeration.
  auto run = [&](const SimState& init) {
    ++r.states_checked;
    SimState s = init;
    for (size_t i = 0; i < plan.size(); ++i) {
      if (steps[i] == 0) continue;
      const GroundAction& a = p.actions[steps[i]];
      auto group = copies.find(lower(a.original));
      // It is enough that one copy's precondition holds, but the effects applied below are those
      // of the copy the step was resolved to.
      if (group != copies.end()) {
        if (!std::any_of(group->second.begin(), group->second.end(),
                         [&](size_t c) { return all_hold(s, p.actions[c].prec); })) {
          failure = "step " + std::to_string(i + 1) + " (" + plan[i] + "): no disjunct of the precondition of " +
                    a.original + " holds in initial state " + std::to_string(r.states_checked) + " " +
                    describe_state(p, init);
          return false;
        }
      } else {
        for (int l : a.prec)
          if (!holds(s, l)) {
            failure = "step " + std::to_string(i + 1) + " (" + plan[i] + "): precondition " + lit_text(p, l) +
                      " is false in initial state " + std::to_string(r.states_checked) + " " +
                      describe_state(p, init);
            return false;
          }
      }
      // All conditions are evaluated in s before next is touched, so conditional effects do not
      // influence each other.
      fired.assign(a.conds.size(), 0);
      for (size_t w = 0; w < a.conds.size(); ++w)
        fired[w] = std::all_of(a.conds[w].prec.begin(), a.conds[w].prec.end(), [&](int l) { return holds(s, l); });
      next = s;
      // Deletes first, then adds: an atom both deleted and added stays true.
      for (int pass = 0; pass < 2; ++pass) {
        auto apply = [&](const std::vector<int>& eff) {
          for (int l : eff)
            if (pass == 0 && l < 0)
              clear_bit(next, -l);
            else if (pass == 1 && l > 0)
              set_bit(next, l);
        };
        apply(a.eff);
        for (size_t w = 0; w < a.conds.size(); ++w)
          if (fired[w]) apply(a.conds[w].eff);
      }
      s.swap(next);
    }
    // Goal literals are tested after the last step, so a plan whose steps were all skipped must
    // already satisfy them in the initial state.
    for (int g : p.goal_literals)
      if (!holds(s, g)) {
        failure = "goal " + lit_text(p, g) + " is false at the end in initial state " +
                  std::to_string(r.states_checked) + " " + describe_state(p, init);
        return false;
      }
    return true;
  };

  const std::string error = enumerate_states(p, cap, run);
  // failure is looked at first because enumerate_states returns an empty string when run stops it.
  // An enumeration error also means ok stays false, even if the plan held in the states visited
  // before it.
  if (!failure.empty()) {
    r.message = failure;
  } else if (!error.empty()) {
    r.message = error;
  } else {
    r.ok = true;
    r.message = "plan holds in " + std::to_string(r.states_checked) + " initial states (" +
                std::to_string(r.skipped_steps) + " steps skipped)";
  }
  return r;
}
