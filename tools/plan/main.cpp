// kovrin-plan: from an uncertain problem to a plan checked in every initial
// state, in one command. Each configuration (a set of translation flags) runs
// in a process of its own: the translation, then the built-in search on the
// translated task in memory, or an outside planner on the written files. The
// plan is mapped back to the original actions and checked by the SAT check
// of kovrin-validate before anything is printed. When the tag
// configurations find no plan, sampling (sample_loop.h) runs in this
// process within the time left: complete, so it also proves that no
// conformant plan exists. A contingent problem gets a
// policy instead (policy_builder.h), built in this process and checked on
// every branch by the policy check of kovrin-validate before it is printed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "sample_loop.h"
#include "policy_builder.h"
#include "policy_dot.h"
#include "policy_simulate.h"
#include "solve_one.h"
#include "validate/bad_input.h"
#include "validate/concrete_states.h"
#include "validate/ground_model.h"
#include "validate/plan_check.h"
#include "validate/plan_file.h"
#include "validate/policy.h"
#ifdef KOVRIN_HAVE_JSON
#include "validate/policy_json.h"
#endif

namespace {

const char* const kUsage =
    "Usage: kovrin-plan [options] DOMAIN PROBLEM\n"
    "Finds a conformant plan of the uncertain problem DOMAIN/PROBLEM, checks it in\n"
    "every initial state and prints it, one step a line. For a contingent problem\n"
    "(with :observe actions) it builds a policy, checks every branch in every initial\n"
    "state its observations allow and prints it as an indented tree.\n"
    "Options:\n"
    "  --mode MODE            portfolio (default): the tag translations, then sampling;\n"
    "                         tags: the tag translations only; sample: sampling only\n"
    "                         (plans for a growing sample of initial states, complete)\n"
    "  --translation 'FLAGS'  run this translation only (kovrin's flags, e.g. '-t0')\n"
    "  --planner 'CMD'        solve the translation with an outside classical planner:\n"
    "                         CMD with {domain}, {problem} and {plan} replaced by paths\n"
    "  --time-limit SECONDS   for the whole run (default 1800)\n"
    "  --memory-limit MIB     for the search's tables (default 16384)\n"
    "  --write-plan FILE      also write the plan to FILE\n"
    "  --certificate FILE     when sampling proves that no conformant plan exists, write\n"
    "                         the sampled initial states that no plan serves together\n"
    "  --trace FILE           write the translation's trace to FILE\n"
    "Contingent problems:\n"
    "  --policy-json FILE     also write the policy in JSON (read by kovrin-validate)\n"
    "  --dot FILE             also write a Graphviz drawing of the policy\n"
    "  --simulate             run the policy from one initial state and print the trace\n"
    "  --initial-state 'ATOMS' that state: the open atoms true in it, e.g. '(opened p1-2)'\n"
    "  --seed N               draw that state at random with this seed (default 1)\n"
    "  -h, --help             this text\n"
    "Exit status: 0 a plan, checked valid; 1 no plan found, or no conformant plan\n"
    "exists; 2 bad input.\n";

// std::exit does not unwind the stack, so a WorkFolder alive in a caller would stay on disk. The
// calls here come before run() makes one; keep that order when adding a check.
[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "kovrin-plan: " << message << "\n" << kUsage;
  std::exit(2);
}

// kTags switches sampling off, kSample leaves the list of tag configurations empty, and kPortfolio
// runs the configurations first and sampling after them.
enum class Mode { kPortfolio, kTags, kSample };

struct Options {
  std::string domain, problem, write_plan, trace, planner, certificate;
  Mode mode = Mode::kPortfolio;
  // Tells a typed --mode portfolio from the default, because only the default gives way to tags
  // when --translation or --planner is present.
  bool mode_given = false;
  std::string policy_json, dot, initial_state;
  bool simulate = false, has_initial_state = false;
  uint64_t seed = 1;
  std::vector<std::string> translation;  // empty: the portfolio
  // An empty --translation '' is a valid choice of no flags, which the empty list alone could not
  // tell from the portfolio.
  bool one_translation = false;
  double time_limit = 1800;
  // Kept in bytes: 16384 MiB shifted left by 20 bits is 17179869184.
  size_t memory_limit = size_t{16384} << 20;
};

// Splits at white space and knows no quoting, so one flag cannot contain a space. A blank string
// gives an empty list.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

double positive_number(const std::string& option, const std::string& v) {
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(v.c_str(), &end);
  // The test is written !(x > 0) so that it also refuses NaN, for which x <= 0 would be false.
  // Trailing text such as the s in "10s" leaves *end non-zero, and the upper bound keeps out
  // infinity.
  if (v.empty() || *end != '\0' || errno != 0 || !(x > 0) || x > 1e9)
    usage_error(option + " needs a positive number, not '" + v + "'");
  return x;
}

// One pass over the arguments, with files allowed anywhere between options. An option that needs a
// value takes the next argument whatever it looks like, and a lone "-" counts as a file name.
// Combinations are judged after the loop, so the order of options does not matter to those checks.
Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a == "--translation" || a == "--planner" || a == "--time-limit" || a == "--memory-limit" ||
               a == "--write-plan" || a == "--trace" || a == "--mode" || a == "--certificate" ||
               a == "--policy-json" || a == "--dot" || a == "--initial-state" || a == "--seed") {
      if (i + 1 >= argc) usage_error(a + " needs a value");
      const std::string v = argv[++i];
      if (a == "--policy-json") {
#ifndef KOVRIN_HAVE_JSON
        usage_error("--policy-json: this build has no JSON library (Debian: nlohmann-json3-dev)");
#endif
        o.policy_json = v;
      } else if (a == "--dot") {
        o.dot = v;
      } else if (a == "--initial-state") {
        o.initial_state = v;
        o.has_initial_state = true;
        // Naming a state only makes sense for a simulation, so this option, like --seed, switches
        // it on.
        o.simulate = true;
      } else if (a == "--seed") {
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
        // strtoull accepts "-1" and returns 18446744073709551615 without setting errno, so a
        // leading minus is tested separately.
        if (v.empty() || v[0] == '-' || *end != '\0' || errno != 0 || n == 0)
          usage_error("--seed needs a positive number, not '" + v + "'");
        o.seed = n;
        o.simulate = true;
      } else if (a == "--translation") {
        o.translation = words(v);
        o.one_translation = true;
        // run_configuration puts in -s by itself, with its own base path, when an outside planner
        // needs the written files.
        for (const std::string& w : o.translation)
          if (w == "-s" || w == "-cw") usage_error("--translation: " + w + " cannot be used here");
      } else if (a == "--planner") {
        // {domain} and {problem} may be missing, but not {plan}: run_configuration judges the
        // planner by whether that file exists.
        if (v.find("{plan}") == std::string::npos) usage_error("--planner: the command must name {plan}");
        o.planner = v;
      } else if (a == "--time-limit") {
        o.time_limit = positive_number(a, v);
      } else if (a == "--memory-limit") {
        // The product is taken in floating point before the cast, so fractions work: 0.5 gives
        // 524288 bytes.
        o.memory_limit = static_cast<size_t>(positive_number(a, v) * 1024 * 1024);
      } else if (a == "--write-plan") {
        o.write_plan = v;
      } else if (a == "--certificate") {
        o.certificate = v;
      } else if (a == "--mode") {
        if (v == "portfolio") o.mode = Mode::kPortfolio;
        else if (v == "tags") o.mode = Mode::kTags;
        else if (v == "sample") o.mode = Mode::kSample;
        else usage_error("--mode: expected portfolio, tags or sample, not '" + v + "'");
        o.mode_given = true;
      } else {
        // Reached by --trace alone, the one name in the list above without a branch. A new option
        // added to that list needs its own branch, or its value ends up here.
        o.trace = v;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      usage_error("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) usage_error("expected DOMAIN PROBLEM");
  // One translation or an outside planner narrows the default mode to tags. With --mode portfolio
  // typed out, sampling still follows when they fail.
  if (o.one_translation || !o.planner.empty()) {
    if (o.mode == Mode::kSample) usage_error("--mode sample takes no --translation nor --planner");
    if (!o.mode_given) o.mode = Mode::kTags;
  }
  o.domain = files[0];
  o.problem = files[1];
  return o;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether a precondition negates an atom that some action changes: the
// translations refuse that unless -npre is given.
bool needs_npre(const GroundModel& m) {
  const std::vector<char> changed = changing_atoms(m);
  for (const GroundAction& a : m.actions)
    for (int l : a.prec)
      if (l < 0 && changed[static_cast<size_t>(-l)]) return true;
  return false;
}

std::string flags_text(const std::vector<std::string>& flags) {
  std::string s;
  for (const std::string& f : flags) s += (s.empty() ? "" : " ") + f;
  // No flags at all is a real configuration, the second one of the portfolio, so it needs a
  // visible name in the messages.
  return s.empty() ? "(default)" : s;
}

// A private folder for the files of the configurations, removed at the end.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X characters in place, so the string has to be writable and holds the
    // real path afterwards. An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kovrin-plan.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw BadInput(std::string("cannot make a folder in ") + (tmp && *tmp ? tmp : "/tmp") + ": " +
                     std::strerror(errno));
    path = pattern;
  }
  // The overload with an error code is used because an exception leaving a destructor would
  // terminate the program; a folder that cannot be removed is left behind silently.
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Reads pairs of words until the input ends. A missing file gives an empty map, which stat() later
// shows as "?"; a repeated key keeps its last value, and a key without a value is dropped.
std::map<std::string, std::string> read_stats(const std::string& path) {
  std::map<std::string, std::string> stats;
  std::ifstream in(path);
  for (std::string key, value; in >> key >> value;) stats[key] = value;
  return stats;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` does not
  // loop, as happens in shell_quote. `from` must not be empty.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// A quote inside the text closes the quoted part, adds an escaped quote and opens a new part: it's
// becomes 'it'\''s'.
std::string shell_quote(const std::string& s) { return "'" + replace_all(s, "'", "'\\''") + "'"; }

// Why a configuration gave no plan, in a few words.
std::string failure_text(const ChildOutcome& c) {
  // The order matters: a child killed at its deadline or ended by a signal keeps status -1, which
  // the switch would report as a refusal by the translation.
  if (!c.started) return "could not be run";
  if (c.timed_out) return "time limit reached";
  if (c.signal != 0) return std::string("ended by signal ") + std::to_string(c.signal);
  switch (c.status) {
    case kExhausted:
      return "the search exhausted the translated problem";
    case kTimeLimit:
      return "time limit reached in the search";
    case kMemoryLimit:
      return "memory limit reached in the search";
    case 10:
      return "the translation ran out of memory";
    case 3:
      return "internal error in the translation";
    default:
      return "the translation refused the problem (status " + std::to_string(c.status) + ")";
  }
}

// What one configuration gives back: a plan file or a reason. has_plan says only that a file is
// there to read; run() still has to check the plan in it.
struct Attempt {
  bool has_plan = false;
  std::string plan_path;
  std::string why;  // when !has_plan
  std::map<std::string, std::string> stats;
};

// Starts this same program again as a child, with a command line from solve_one_arguments that
// main() recognises before it parses options. Results come back through files named after
// `number`, so the numbers must differ within one folder. With an outside planner the child only
// translates, and a second child runs the planner.
Attempt run_configuration(const Options& o, const std::vector<std::string>& flags, const std::string& folder,
                          int number, double seconds) {
  Attempt at;
  // Finds the running executable however it was called. run_child uses execv, which does not
  // search PATH, so the bare name typed by the user would not do.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  SolveRequest r;
  r.flags = flags;
  r.domain = std::filesystem::absolute(o.domain).string();
  r.problem = std::filesystem::absolute(o.problem).string();
  const std::string base = folder + "/" + std::to_string(number);
  r.plan_path = base + ".plan";
  r.stats_path = base + ".stats";
  r.trace_path = o.trace.empty() ? "" : std::filesystem::absolute(o.trace).string();
  r.time_limit = seconds;
  r.memory_limit = o.memory_limit;
  r.search = o.planner.empty();
  // With -s the translation is written under this base; the planner command below reads it as
  // base-d.pddl and base-p.pddl.
  if (!r.search) r.flags.insert(r.flags.begin(), {"-s", base});

  std::vector<std::string> args = solve_one_arguments(r);
  args.insert(args.begin(), self);
  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome c = run_child(args, "", "", seconds);
  at.stats = read_stats(r.stats_path);
  // The status test covers death by a signal too, since the status then stays at -1.
  if (!c.started || c.timed_out || c.status != 0) {
    at.why = failure_text(c);
    return at;
  }
  if (!r.search) {
    // The outside planner, within what is left.
    const std::string log = base + ".planner.log";
    // The command goes through a shell, so each path is quoted as it is put in. The placeholders
    // should therefore stand unquoted in the user's command.
    std::string cmd = replace_all(o.planner, "{domain}", shell_quote(base + "-d.pddl"));
    cmd = replace_all(cmd, "{problem}", shell_quote(base + "-p.pddl"));
    cmd = replace_all(cmd, "{plan}", shell_quote(r.plan_path));
    const auto planner_start = std::chrono::steady_clock::now();
    // The planner runs inside the work folder, so files it drops in its current directory vanish
    // with the folder. Its output goes to a log to keep standard output for the plan. If the
    // translation used up the time, the remainder is zero or less and run_child takes the deadline
    // as passed.
    const ChildOutcome p = run_child({"/bin/sh", "-c", cmd}, folder, log, seconds - seconds_since(start));
    // The time up to the planner's start, taken as a difference: 12 s since the start with 9 s
    // since the planner began leaves 3 s for the translation.
    at.stats["translation_seconds"] = std::to_string(seconds_since(start) - seconds_since(planner_start));
    at.stats["search_seconds"] = std::to_string(seconds_since(planner_start));
    if (p.timed_out) {
      at.why = "time limit reached in the planner";
      return at;
    }
    // The file decides, not the exit status: a planner that wrote a plan and then returned
    // non-zero still counts, and the check in run() judges the plan.
    if (!std::filesystem::exists(r.plan_path)) {
      at.why = "the planner wrote no plan (exit status " + std::to_string(p.status) + ")";
      return at;
    }
  }
  at.has_plan = true;
  at.plan_path = r.plan_path;
  return at;
}

// Why a plan fails, for a plan that must not be printed.
std::string check_failure_text(const GroundModel& m, const Plan& plan, const PlanFailure& f) {
  // Every kind other than kPrecondition is worded as a failed goal, so the caller has to rule out
  // kNone and kNoInitialState first. The step and the literal are read only for a failed
  // precondition.
  std::string s;
  if (f.kind == PlanFailure::kPrecondition)
    s = "step " + std::to_string(plan.steps[f.step].number) + " " +
        m.actions[static_cast<size_t>(plan.steps[f.step].action)].pddl + ": precondition " +
        literal_text(m, f.literals[0]) + " does not hold";
  else
    s = "the goal does not hold at the end";
  return s + "\n" + state_text(m, f.state);
}

std::string stat(const std::map<std::string, std::string>& s, const std::string& key) {
  auto it = s.find(key);
  return it == s.end() ? "?" : it->second;
}

std::string fixed(const std::string& seconds) {
  char* end = nullptr;
  const double x = std::strtod(seconds.c_str(), &end);
  // Text that does not start with a number, such as the "?" from stat(), is passed through
  // unchanged.
  if (end == seconds.c_str()) return seconds;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

bool write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test matters: buffered text may reach the disk only now, and a full disk
  // would otherwise go unnoticed.
  out.close();
  if (!out) std::cerr << "kovrin-plan: cannot write " << path << ": " << std::strerror(errno) << "\n";
  return static_cast<bool>(out);
}

// Prints the plan (and writes it to --write-plan's file); false when that
// file cannot be written.
bool print_plan(const Options& o, const GroundModel& model, const std::vector<int>& actions) {
  std::string text;
  for (int a : actions) text += model.actions[static_cast<size_t>(a)].pddl + "\n";
  // The file comes first, so a failed write leaves standard output empty and the caller can return
  // status 2 without having shown a plan.
  if (!o.write_plan.empty() && !write_text_file(o.write_plan, text)) return false;
  std::cout << text << std::flush;
  return true;
}

// The share of the whole time limit each tag configuration of the portfolio
// may take at most, so that sampling, the only complete mode, keeps at least
// 40% of it (and whatever the tag configurations leave).
constexpr double kTagShare[] = {0.35, 0.15, 0.10};
// Builds a policy, writes the requested files, prints the tree and then simulates if asked,
// returning the exit status. It also serves conformant problems when one of the policy options is
// given. The files are written before the tree is printed, so a failed write ends the run with no
// policy on standard output.
int run_contingent(const Options& o, const GroundModel& model, std::chrono::steady_clock::time_point start) {
  if (o.one_translation || !o.planner.empty() || !o.write_plan.empty())
    usage_error(model.contingent
                    ? "--translation, --planner and --write-plan are for conformant problems; this one has :observe "
                      "actions"
                    : "--translation, --planner and --write-plan do not go with --policy-json, --dot or --simulate");
  std::vector<int> simulated;
  if (o.has_initial_state) {
    // The state is parsed and tested before the policy is built, so a mistyped atom is reported at
    // once and not after a long search.
    const std::string error = parse_initial_state(model, o.initial_state, simulated);
    if (!error.empty()) usage_error("--initial-state: " + error);
    if (!allowed(model, simulated)) usage_error("--initial-state: the initial situation does not allow this state");
  }
  PolicyBuildOptions bo;
  // `start` was taken before the model was loaded, so loading counts against the limit as well.
  bo.time_limit_seconds = o.time_limit - seconds_since(start);
  bo.memory_limit_bytes = o.memory_limit;
  bo.progress = &std::cerr;
  const PolicyBuildResult r = build_policy(model, bo);
  switch (r.status) {
    case PolicyBuildResult::kChecked:
      break;
    case PolicyBuildResult::kNoInitialState:
      std::cerr << "kovrin-plan: " << o.problem << ": the initial situation allows no state\n";
      return 2;
    case PolicyBuildResult::kUnsupported:
      std::cerr << "kovrin-plan: " << o.problem << ": " << r.why << "\n";
      return 2;
    default:
      std::cerr << "kovrin-plan: no policy found: " << r.why << "\n"
                << "kovrin-plan: " << r.rounds << " rounds, " << r.sample << " initial states planned for, "
                << r.searches << " searches\n";
      return 1;
  }
  const Policy& p = r.policy;
  if (!o.dot.empty()) {
    std::ostringstream dot;
    write_policy_dot(model, p, dot);
    if (!write_text_file(o.dot, dot.str())) return 2;
  }
#ifdef KOVRIN_HAVE_JSON
  // parse_options refuses --policy-json in a build without the JSON library, so leaving this block
  // out there does not lose a requested file silently.
  if (!o.policy_json.empty() && !write_policy_json(model, p, o.policy_json, o.domain, o.problem)) {
    std::cerr << "kovrin-plan: cannot write " << o.policy_json << ": " << std::strerror(errno) << "\n";
    return 2;
  }
#endif
  print_policy(model, p, std::cout);
  if (o.simulate) {
    if (!o.has_initial_state) {
      InitialStateSampler sampler(model, o.seed);
      sampler.next(simulated);
    }
    std::cout << "\n";
    // The policy passed the check, so a failing run would be our error.
    if (!simulate_policy(model, p, simulated, std::cout)) {
      std::cout.flush();
      std::cerr << "kovrin-plan: internal error: the checked policy fails in the simulated state\n";
      return 3;
    }
  }
  std::cout.flush();
  const PolicySummary s = summarize(p);
  std::cerr << "kovrin-plan: policy of " << s.nodes << " nodes: " << s.steps << " steps, " << s.observations
            << " observations, " << s.leaves << " leaves, depth " << s.depth
            << "; valid on every branch in every initial state\n"
            << "kovrin-plan: " << r.rounds << " rounds, " << r.sample << " initial states planned for, "
            << r.searches << " searches; search " << fixed(std::to_string(r.search_seconds)) << " s, check "
            << fixed(std::to_string(r.check_seconds)) << " s, total " << fixed(std::to_string(seconds_since(start)))
            << " s\n";
  return 0;
}

// Tries the tag configurations in order and stops at the first plan that passes the check;
// sampling follows if the mode allows it. Reasons for failure are collected on the way and shown
// only when nothing has settled the problem. Returns 0 for a checked plan, 1 for none and 2 for
// bad input or a file that cannot be written.
int run(const Options& o) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& f : {o.domain, o.problem})
    if (access(f.c_str(), R_OK) != 0) {
      std::cerr << "kovrin-plan: cannot read " << f << ": " << std::strerror(errno) << "\n";
      return 2;
    }
  const GroundModel model = load_ground_model(o.domain, o.problem, true);
  // A conformant problem asked for a policy gets one: a single branch.
  if (model.contingent || !o.policy_json.empty() || !o.dot.empty() || o.simulate)
    return run_contingent(o, model, start);

  std::vector<std::vector<std::string>> configurations;
  if (o.mode == Mode::kSample) {
    // no tag configuration
  } else if (o.one_translation) {
    configurations.push_back(o.translation);
  } else {
    const bool npre = needs_npre(model);
    // The position in this list picks the entry of kTagShare. A fourth configuration without a
    // share of its own could use up all the time left and starve sampling.
    for (std::vector<std::string> c : {std::vector<std::string>{"-t0"}, {}, {"-t0", "-mac"}}) {
      if (npre) c.push_back("-npre");
      configurations.push_back(c);
    }
  }
  const bool sampling = o.mode != Mode::kTags;

  // Owned by run() so that its destructor runs on every return from here; main() ends with _Exit,
  // which would skip it.
  WorkFolder folder;
  std::vector<std::string> failures;
  for (size_t i = 0; i < configurations.size(); ++i) {
    const std::vector<std::string>& flags = configurations[i];
    double left = o.time_limit - seconds_since(start);
    // With the default 1800 s the three configurations get at most 630, 270 and 180 s, which
    // leaves 720 s for sampling. Time that one of them does not use is not passed to the next,
    // whose own cap still holds, but it does reach sampling. In tags mode, or with a single
    // translation, there is no cap.
    if (sampling && !o.one_translation && i < std::size(kTagShare)) left = std::min(left, kTagShare[i] * o.time_limit);
    if (left <= 0) {
      // The loop goes on after this, so configurations that never ran still get a line in the
      // final report.
      failures.push_back(flags_text(flags) + ": time limit reached before it started");
      continue;
    }
    Attempt at = run_configuration(o, flags, folder.path, static_cast<int>(i), left);
    if (!at.has_plan) {
      failures.push_back(flags_text(flags) + ": " + at.why);
      continue;
    }
    const auto check_start = std::chrono::steady_clock::now();
    const Plan plan = read_plan(at.plan_path, model, 0);
    // The plan is checked against the original model, not the translated task, so an error in the
    // translation or the search shows up here. The empty callback drops the add-delete warnings.
    const PlanFailure f = check_plan(model, plan, [](const AddDeleteWarning&) {});
    const double check_seconds = seconds_since(check_start);
    // No other configuration could change this: the problem itself has no state to start from, so
    // the run ends as bad input.
    if (f.kind == PlanFailure::kNoInitialState) {
      std::cerr << "kovrin-plan: " << o.problem << ": the initial situation allows no state\n";
      return 2;
    }
    if (f.kind != PlanFailure::kNone) {
      // Never printed: the next configuration may do better.
      failures.push_back(flags_text(flags) + ": its plan failed the check: " + check_failure_text(model, plan, f));
      continue;
    }

    std::vector<int> actions;
    // Steps with a negative action match no action of the problem, so they are left out of the
    // printed plan.
    for (const PlanStep& s : plan.steps)
      if (s.action >= 0) actions.push_back(s.action);
    if (!print_plan(o, model, actions)) return 2;
    std::cerr << "kovrin-plan: solved by " << (o.planner.empty() ? "" : "the outside planner on ")
              << "translation " << flags_text(flags) << "\n"
              << "kovrin-plan: translation " << fixed(stat(at.stats, "translation_seconds")) << " s, search "
              << fixed(stat(at.stats, "search_seconds")) << " s, check " << fixed(std::to_string(check_seconds))
              << " s, total " << fixed(std::to_string(seconds_since(start))) << " s\n";
    if (o.planner.empty())
      std::cerr << "kovrin-plan: " << stat(at.stats, "atoms") << " atoms, " << stat(at.stats, "actions")
                << " actions, " << stat(at.stats, "expanded") << " states expanded\n";
    std::cerr << "kovrin-plan: plan of " << plan.kept << " steps (" << plan.dropped
              << " translation steps dropped), valid in every initial state\n";
    return 0;
  }

  if (sampling) {
    SampleOptions so;
    // Sampling gets whatever is left of the whole limit: if the tag configurations gave up after
    // 100 of 1800 s, it has 1700 s.
    so.time_limit_seconds = o.time_limit - seconds_since(start);
    so.memory_limit_bytes = o.memory_limit;
    so.progress = &std::cerr;
    so.quiet_seconds = 5;
    SampleResult r;
    std::string why;
    if (so.time_limit_seconds <= 0) {
      why = "time limit reached before it started";
    } else {
      // Catching here keeps the reasons collected from the tag configurations, which would be lost
      // if the exception left run().
      try {
        r = sample_plan(model, so);
      } catch (const std::exception& e) {
        // Not to happen; reported as a failure of this mode, nothing claimed.
        r.status = SampleResult::kTimeLimit;
        why = std::string("internal error: ") + e.what();
      }
      const std::string size = std::to_string(r.rounds) + " rounds, " + std::to_string(r.sample.size()) +
                               " initial states sampled";
      switch (r.status) {
        case SampleResult::kPlan: {
          if (!print_plan(o, model, r.plan)) return 2;
          std::cerr << "kovrin-plan: solved by sampling: " << size << "\n"
                    << "kovrin-plan: tasks " << fixed(std::to_string(r.build_seconds)) << " s, search "
                    << fixed(std::to_string(r.search_seconds)) << " s, check "
                    << fixed(std::to_string(r.check_seconds)) << " s, total "
                    << fixed(std::to_string(seconds_since(start))) << " s\n"
                    << "kovrin-plan: last task " << r.atoms << " atoms, " << r.actions << " actions; "
                    << r.expanded << " states expanded in all\n"
                    << "kovrin-plan: plan of " << r.plan.size() << " steps, valid in every initial state\n";
          return 0;
        }
        // A proof, so the run ends here without listing the failed configurations. The certificate
        // is written first; if that fails, the status is 2 and the claim is not printed.
        case SampleResult::kNoPlan: {
          if (!o.certificate.empty() && !write_text_file(o.certificate, certificate_text(model, r.sample)))
            return 2;
          if (!model.goal_never_holds.empty())
            std::cerr << "kovrin-plan: no conformant plan exists: the goal can never hold: " << model.goal_never_holds
                      << "\n";
          else
            std::cerr << "kovrin-plan: no conformant plan exists: no plan reaches the goal from all of "
                      << r.sample.size() << " initial states sampled (" << r.rounds << " rounds, "
                      << fixed(std::to_string(seconds_since(start))) << " s)"
                      << (o.certificate.empty() ? "" : "; they are written to " + o.certificate) << "\n";
          return 1;
        }
        // Kept apart from kNoPlan because it is no proof: it becomes one more reason in the list
        // of failures.
        case SampleResult::kExhausted:
          why = "no plan for the " + std::to_string(r.sample.size()) +
                " initial states sampled; that proves nothing here, as an action whose precondition is a "
                "disjunction is split into one action per disjunct";
          break;
        case SampleResult::kNoInitialState:
          std::cerr << "kovrin-plan: " << o.problem << ": the initial situation allows no state\n";
          return 2;
        case SampleResult::kTimeLimit:
          // `why` is already filled when sample_plan threw, and that message must not be replaced
          // by one about time.
          if (why.empty()) why = "time limit reached after " + size;
          break;
        case SampleResult::kMemoryLimit:
          why = "memory limit reached in the search after " + size;
          break;
      }
    }
    // Only outcomes that settle nothing get this far; a plan, a proof or a problem without initial
    // states has returned above.
    failures.push_back("sampling: " + why);
  }
  std::cerr << "kovrin-plan: no plan found\n";
  for (const std::string& f : failures) std::cerr << "  " << f << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // run_configuration starts this program again as its child, and those arguments are not in the
  // form parse_options expects, so the test has to come first.
  if (is_solve_one_call(argc, argv)) {
    const int status = solve_one_main(argc, argv);
    // _Exit flushes no streams and runs no destructors or exit handlers, so buffered output has to
    // be pushed out by hand before it.
    std::cout.flush();
    std::_Exit(status);
  }
  std::ios::sync_with_stdio(false);
  const Options options = parse_options(argc, argv);
  // run() has returned by the time _Exit is called, so its locals, the work folder among them, are
  // already cleaned up.
  const int status = status_or_bad_input("kovrin-plan", [&] { return run(options); });
  std::cout.flush();
  // The front end's tables take long to free on large problems.
  std::_Exit(status);
}
