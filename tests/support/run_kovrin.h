// Runs the built kovrin binary in a fresh temporary directory and captures
// what it printed, its exit status and the files it wrote.
#pragma once
#include <map>
#include <string>
#include <vector>

struct KovrinRun {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
  std::string dir;                             // the working directory of the run
  std::map<std::string, std::string> files;    // every file left in `dir`, by name
};

// Arguments after the program name. Relative paths are relative to the test's
// working directory; use fixture() for fixture files.
KovrinRun run_kovrin(const std::vector<std::string>& args, int timeout_seconds = 120);
// The same for another program built beside kovrin.
KovrinRun run_program(const std::string& binary, const std::vector<std::string>& args, int timeout_seconds = 120);

// Absolute path of a file under tests/fixtures.
std::string fixture(const std::string& name);
// Absolute path of a file under the shared benchmark folder.
std::string benchmark(const std::string& name);
// Whether the benchmark folder was found when the tests were configured.
bool have_benchmarks();
#define SKIP_WITHOUT_BENCHMARKS() \
  if (!have_benchmarks()) GTEST_SKIP() << "benchmark folder not found (set KOVRIN_BENCHMARKS and reconfigure)"
// Writes `text` to a new temporary file and returns its absolute path.
std::string temp_file(const std::string& text, const std::string& suffix = ".pddl");
std::string read_file(const std::string& path);
// Lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// Whether `text` holds `line` as one whole line.
bool has_line(const std::string& text, const std::string& line);
// How many lines of `text` begin with `prefix`.
int count_prefix(const std::string& text, const std::string& prefix);
