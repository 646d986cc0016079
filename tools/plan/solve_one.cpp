/*
 * Holds both ends of a call from the program to itself: one function packs a request into
 * positional arguments, another unpacks them in the new process. That process points standard
 * output at the trace and then runs kovrin_main, with the search attached as a callback when one
 * is wanted. The clock starts on entry, so translation and search share one time limit.
 */
#include "solve_one.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "driver/kovrin.h"
#include "output/fd_output.h"
#include "output/task_export.h"
#include "search/search.h"

namespace {

constexpr const char* kCall = "--solve-one";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes no task argument: export_task reads the translation from this process, so this must run as
// kovrin_main's sink.
int search_translation(const SolveRequest& r, std::chrono::steady_clock::time_point start) {
  // Read before the export, so exporting counts against the time limit but not as translation
  // time.
  const double translated = seconds_since(start);
  const search::Task task = export_task();
  search::SearchOptions options;
  options.time_limit_seconds = r.time_limit - seconds_since(start);
  options.memory_limit_bytes = r.memory_limit;
  options.progress = &std::cerr;
  search::SearchResult result;
  // With a limit of 30 s and 32 s used, the remainder is -2 and the search is skipped, yet the
  // statistics below are still written.
  if (options.time_limit_seconds > 0)
    result = search::solve(task, options);
  else
    result.status = search::Status::TimeLimit;

  std::ofstream stats(r.stats_path, std::ios::trunc);
  stats << "translation_seconds " << translated << "\n"
        << "search_seconds " << result.stats.seconds << "\n"
        << "atoms " << task.num_atoms() << "\n"
        << "actions " << task.num_actions() << "\n"
        << "rules " << task.num_rules() << "\n"
        << "expanded " << result.stats.expanded << "\n"
        << "evaluated " << result.stats.evaluated << "\n"
        << "status " << search::status_name(result.status) << "\n";
  switch (result.status) {
    case search::Status::Solved: {
      std::ofstream plan(r.plan_path, std::ios::trunc);
      for (uint32_t a : result.plan) plan << "(" << task.action_name(a) << ")\n";
      // Closing first flushes the buffer, so the test below also sees a write that fails only at
      // the end.
      plan.close();
      if (!plan) {
        std::cerr << "kovrin-plan: cannot write " << r.plan_path << ": " << std::strerror(errno) << "\n";
        return 2;
      }
      return kSolved;
    }
    case search::Status::Exhausted:
      return kExhausted;
    case search::Status::TimeLimit:
      return kTimeLimit;
    case search::Status::MemoryLimit:
      return kMemoryLimit;
  }
  return kExhausted;
}

}  // namespace

// The order is a contract with solve_one_main, which reads by position. Flags and the two files
// come last so that they can be passed on unchanged as kovrin's command line. An empty trace path
// travels as "-".
std::vector<std::string> solve_one_arguments(const SolveRequest& r) {
  std::vector<std::string> args{kCall,
                                r.search ? "search" : "write",
                                std::to_string(r.time_limit),
                                std::to_string(r.memory_limit),
                                r.plan_path,
                                r.stats_path,
                                r.trace_path.empty() ? "-" : r.trace_path};
  args.insert(args.end(), r.flags.begin(), r.flags.end());
  args.push_back(r.domain);
  args.push_back(r.problem);
  return args;
}

bool is_solve_one_call(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], kCall) == 0; }

int solve_one_main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  // Ten is the count without flags: program name, marker, mode, two limits, three paths and two
  // input files.
  if (argc < 10) return 2;
  SolveRequest r;
  r.search = std::strcmp(argv[2], "search") == 0;
  r.time_limit = std::strtod(argv[3], nullptr);
  r.memory_limit = static_cast<size_t>(std::strtoull(argv[4], nullptr, 10));
  r.plan_path = argv[5];
  r.stats_path = argv[6];
  const std::string trace = argv[7];

  // The translation's trace goes to its file, or nowhere: standard output
  // is not ours to fill.
  const int fd = trace == "-" ? open("/dev/null", O_WRONLY) : open(trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    std::cerr << "kovrin-plan: cannot write " << trace << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  dup2(fd, 1);
  close(fd);
  std::ios::sync_with_stdio(false);
  // Static because std::cout keeps pointing at this buffer after the function returns and is
  // flushed again at exit.
  static FdOutBuffer buffer{1};
  std::cout.rdbuf(&buffer);

  // kovrin's own command line: the flags and the two files.
  std::vector<char*> args{const_cast<char*>("kovrin")};
  for (int i = 8; i < argc; ++i) args.push_back(argv[i]);
  // The closing null follows the argv convention and is left out of the count passed below.
  args.push_back(nullptr);
  TranslationSink sink;
  // In write mode the sink stays empty. The lambda refers to locals, which outlive the kovrin_main
  // call.
  if (r.search) sink = [&] { return search_translation(r, start); };
  const int status = kovrin_main(static_cast<int>(args.size()) - 1, args.data(), sink);
  // Pushes out trace text still held in the buffer before the status is returned.
  std::cout.flush();
  return status;
}
