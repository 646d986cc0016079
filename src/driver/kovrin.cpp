/*
 * Runs the whole translation: it resets the tables, reads the options, parses the two files,
 * grounds the problem and builds the knowledge version that is then written or handed to a sink.
 * kovrin_main drives these steps and turns an early end into an exit status, while do_kovrin
 * orders the translation stages. The stages talk through global tables rather than arguments, so
 * their order matters: copies of the atoms come before the rules and merges that use them, and
 * folding and renaming come last, just before output.
 */
#include "driver/kovrin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <new>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "contingent/t0c_cont.h"
#include "grounding/reachability.h"
#include "knowledge/basic_translation.h"
#include "knowledge/knowledge_atoms.h"
#include "knowledge/labels.h"
#include "knowledge/merge_actions.h"
#include "knowledge/run_state.h"
#include "logic/clauses.h"
#include "logic/prime_impl.h"
#include "model/atom_index.h"
#include "model/conflicting_effects.h"
#include "model/instance_db.h"
#include "model/run_state.h"
#include "output/pddl_writer.h"
#include "output/unique_names.h"
#include "pddl/input_checks.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"
#include "pddl/parser.h"
#include "tags/run_state.h"
#include "tags/t0c.h"

DriverState driver_state;

// The resets of the parser, grounding and relevance tables.
void reset_pddl_state();
void reset_grounding_state();
void reset_relevance_state();

namespace {

// Makes `name` the process's standard input and runs the parser on it.
int parseFile(const std::string& name, bool second) {
  int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    std::cout.flush();
    perror("ERROR: parsing files");
    end_run(ExitStatus::cannot_open);
  }
  // The first parse left standard input at end of file. Both the C++ stream and the C one keep
  // that state, so both are cleared before the second file.
  if (second) {
    std::cin.clear();
    clearerr(stdin);
  }
  if (fd != 0) {
    // dup returns the lowest free descriptor, so closing 0 first makes the file become standard
    // input. Any other result means the parser would read the wrong source.
    close(0);
    if (dup(fd) != 0) {
      std::cout.flush();
      perror("ERROR: parsing files");
      end_run(ExitStatus::cannot_open);
    }
  }
  // Line numbers in messages count from the start of each file, so the count must not run on from
  // the domain into the problem.
  lineno = 1;
  _low_yyfile = name;
  int r = yyparse();
  std::cout << "Parsed: " << name << "\n";
  // This frees descriptor 0. If the first file opened as 3 and was copied to 0, both are closed
  // here, and the next open can return 0 itself, which is why the copying above is conditional.
  close(0);
  if (fd != 0) close(fd);
  return r;
}

// An index may be shorter than the atom table; an atom past its end has no entries.
bool index_empty(const std::vector<IndexList>& index, unsigned a) {
  return a >= index.size() || index[a].empty();
}

// An atom is static when no action adds or deletes it and no conditional effect makes it true or
// false. Atoms already in the set are kept.
void collect_static_atoms() {
  // Ascending: each atom goes before the first larger one kept so far.
  auto next = static_atoms.lower_bound(1);
  // next stays at the first kept atom not below l and serves as the insertion hint. With {2} in
  // the set and atoms 1 to 3 unchanged by actions, 1 goes before 2, 2 is skipped and 3 goes at the
  // end.
  for (unsigned i = 1; i <= natoms; ++i) {
    int l = static_cast<int>(i);
    while (next != static_atoms.end() && *next < l) ++next;
    if (index_empty(actionAddAtom, i) && index_empty(actionDelAtom, i) && whenEffLit(l).empty() &&
        whenEffLit(-l).empty() && (next == static_atoms.end() || *next != l))
      static_atoms.insert(next, l);
  }
  std::cout << "Static atoms (" << static_atoms.size() << "): ";
  for (int a : static_atoms) {
    KOVRIN_CHECK(a >= 0 && static_cast<size_t>(a) < atoms.size());
    std::cout << atoms[a] << " ";
  }
  std::cout << "\n";
}

// Conditional effects without effects are dropped, those without conditions
// become unconditional effects of their action.
void fold_conditional_effects() {
  for (size_t i = 1; i < actions_p.size(); ++i) {
    // The prefetches affect speed alone. The action four ahead is fetched first, so that two steps
    // later its list of conditional effects can be found and fetched in turn.
    if (i + 4 < actions_p.size()) {
      prefetch_act(actions_p[i + 4]);
      __builtin_prefetch(actions_p[i + 2].conds.conds.data());
    }
    Act& a = actions_p[i];
    for (When& w : a.conds) {
      if (w.eff.empty()) {
        // Entries are marked unused instead of erased, because the loop is still walking the list.
        // Testing for empty effects first also covers a rule that has neither conditions nor
        // effects.
        w.used = false;
      } else if (w.prec.empty()) {
        a.eff.insert(w.eff.begin(), w.eff.end());
        w.used = false;
      }
    }
  }
}

// The K0, M and M0 copies of a contingent run under -t0, before the K copy.
void make_contingent_copies() {
  // Without the M option the function stops after K0, so M0 is never made on its own.
  if (options.merges.sl) prefix_to_save.push_back("S_");
  if (options.contingent.k0) create_copy_atoms("k0", k0_base);
  if (!options.contingent.m) return;
  add_assert_lit(m);
  if (options.contingent.m0) create_copy_atoms("m0", m0_base);
  if (options.contingent.m_rules)
    make_k_0("m", m_base, false, false);
  else
    create_copy_atoms("m", m_base);
}

}  // namespace

void reset_run_state() {
  reset_phase_state();
  reset_pddl_state();
  reset_grounding_state();
  reset_relevance_state();
  reset_model_state();
  reset_knowledge_state();
  reset_tags_state();
  reset_contingent_state();
  reset_logic_state();
  reset_output_state();
  // Assigning into the existing object, rather than replacing it, keeps the references domain_path
  // and problem_path valid.
  driver_state = DriverState{};
}

// The problem file is parsed even when the domain failed, so one run reports the syntax errors of
// both. The two checks need a clean parse and are skipped otherwise.
int parseProblem() {
  int rv = parseFile(domain_path, false);
  rv += parseFile(problem_path, true);
  // After a syntax error the parser's messages say enough.
  if (rv == 0) checkDefinitions();
  rescue_later();
  if (rv == 0) checkInput();
  expandSchemaEffects();
  return rv;
}

int do_kovrin(const TranslationSink& sink) {
  // Installs the empty-tag forms of support and cancellation as callbacks. They must be in place
  // before any stage that applies tag_rules.
  tag_rules.support = [](int lit, LiteralSet& eff, bool do_cancel) {
    t0c::prop_support(lit, t0c::emptytag, eff, do_cancel);
  };
  tag_rules.cancellation = [](int lit, LiteralSet& eff) { t0c::prop_cancellation(lit, t0c::emptytag, eff); };
  // An observation in the input turns contingent mode on by itself; its absence does not undo a
  // mode the options already chose.
  if (observation_detected) options.contingent.enabled = true;
  if (options.contingent.enabled)
    std::cout << "Generating PDDL for contingent heuristic\n";
  else
    std::cout << "Ignoring generation of PDDL for contingent heuristic: No observation detected in problem\n";

  std::cout << "Objects: ";
  for (const auto& entry : objects) std::cout << entry.first << " ";
  std::cout << "\n";

  finishInstanceDB();
  collect_static_atoms();

  if (options.trace.verbose > 4) {
    for (const ClauseView c : disj) {
      const std::set<int> d = c.to_set();
      std::cout << (disjunction_is_static(d, false) ? " static " : " non-static ");
      t0c::pset(d);
    }
  }

  if (options.tags.enabled) {
    // The observed atoms are gathered before the tags are calculated, but their observation atoms
    // are appended only after the K copy below.
    if (options.contingent.enabled && options.contingent.obs_atoms) prepare_observables_init();
    t0c::calc_tags();
    if (options.tags.width_only) end_run(ExitStatus::done);
    if (options.contingent.enabled) make_contingent_copies();
    add_assert_lit(k);
    generate_katoms = 1;
    // The option that drops K preconditions counts only on contingent runs; other runs always keep
    // them.
    make_k_0("k", k_base, true, options.contingent.enabled ? options.contingent.k_preconds : true);
    if (options.contingent.obs_atoms) {
      prepare_observables_final();
      std::cout << "GENERAL: number of observations = " << atoms_observable.size() << "\n";
    }
    t0c::make_k_t0c();
    if (options.contingent.assumptions) t0c_cont::create_assumptions();
    if (options.contingent.enabled) {
      t0c_cont::merge_imply_l_tags();
      t0c_cont::create_observations_heur();
      if (options.contingent.k0 && options.contingent.fail_check) check_contradiction("_k0", k0);
      if (options.contingent.m && options.contingent.obs_determ) make_k_0_prec("m", m_base);
    }
  } else {
    add_assert_lit(k);
    make_k_0("k", k_base, true, true);
    if (options.knowledge.k1_dynamic) lxi::make_k_1_dynamic();
  }

  // Merge actions. The K0, M and M0 copies exist only when the
  // -t0 path of a contingent problem made them.
  if (options.merges.k) merge_act::make_merge_act("_k", k, options.merges.allow_flag, false, true, true, true);
  if (options.contingent.enabled && options.contingent.k0 && options.merges.k0) {
    // Ends with a message naming the option when the copy was never made, for instance because -t0
    // was not given.
    merge_act::require_copy(k0_base, "-cdisjk0", "K0");
    merge_act::make_merge_act("_k0", k0, false, true, false, true, true);
  }
  if (options.contingent.enabled && options.contingent.m && options.merges.m) {
    merge_act::require_copy(m_base, "-cdisjm", "M");
    merge_act::make_merge_act("_m", m, false, false, false, false, options.merges.m_old);
  }
  if (options.contingent.enabled && options.contingent.m0 && options.merges.m0) {
    merge_act::require_copy(m0_base, "-cdisjm0", "M0");
    merge_act::make_merge_act("_m0", m0, false, true, false, false, true);
  }

  if (options.tags.enabled) {
    if (options.tags.clean_actions) t0c::clean_actions();
    t0c::create_init_atoms();
  }

  if (options.contingent.enabled && options.contingent.active_pred) t0c_cont::create_flag_actions();

  if (options.output.delete_free) {
    del_neg_effects();
    options.output.delete_free = false;
  }

  // This runs after the merges and flag actions, so it also covers what they left in actions_p.
  // The sink and the writers see the folded form.
  fold_conditional_effects();

  make_output_names_unique();
  int status = 0;
  if (sink) {
    status = sink();
  } else {
    print_actions();
    printNewPDDL();
  }

  // Registered conditional effects point into these vectors.
  KOVRIN_CHECK(dir_actions == actions.data());
  // A vector that grew may have moved its elements, leaving those pointers dangling; comparing the
  // start address detects this.
  if (oneof_set) KOVRIN_CHECK(dir_oneof == oneof.data());
  return status;
}

int kovrin_main(int argc, char** argv, const TranslationSink& sink) {
  install_out_of_memory_handler();
  // The reset comes before the arguments are read, since it also clears the two file paths.
  reset_run_state();
  try {
    // The program name and two files already make three arguments, so fewer cannot name both
    // files.
    if (argc <= 2) usage(std::cout);
    Phase main_phase("main()");
    std::cout << "kovrin v 2.1 -- A compiler for contingent planning problems into classical models.\n";
    std::cout << "CALL:";
    for (int i = 0; i < argc; ++i) std::cout << " " << argv[i];
    std::cout << "\n";
    parseArg(argc, argv);
    // The files are the last two arguments wherever parseArg stopped. For "kovrin -t0 d.pddl
    // p.pddl", argc is 4 and the paths are argv[2] and argv[3].
    domain_path = argv[argc - 2];
    problem_path = argv[argc - 1];

    int rv = 0;
    {
      // The inner block ends the parse phase before translation starts, so its time is counted
      // apart.
      Phase phase("parse()");
      rv = parseProblem();
    }

    if (rv == 0) {
      initialize();
      initInstanceDB();
      if (!goal_never_holds.empty()) {
        // Standard output is buffered, so it is flushed first to keep the error after the text
        // that led to it.
        std::cout.flush();
        const std::string place = goalPlace();
        std::cerr << "ERROR: " << (place.empty() ? "" : place + ": ") << "the goal can never hold: "
                  << goal_never_holds << "; the problem has no plan" << std::endl;
        end_run(ExitStatus::usage);
      }
      releaseGroundingTables();
      // The knowledge translation assumes no action adds and deletes one
      // atom at once; say where that may not hold.
      std::cout.flush();
      warn_conflicting_effects(action_conflicts(), actions, atoms, std::cerr);
      rv = do_kovrin(sink);
    }

    main_phase.end();
    // Phases still open close here too.
    while (registerExit()) {
    }
    return rv;
  } catch (const RunEnd& end) {
    // The messages are out; phases left open stay unreported.
    std::cout.flush();
    // Ends requested deep inside a stage unwind to here, so a caller running several problems in
    // one process gets a status back.
    return end.code();
  } catch (const std::bad_alloc&) {
    report_fatal(10, __FILE__, __LINE__);
    std::cout.flush();
    return 10;
  }
}
