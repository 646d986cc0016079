/*
 * Starts a program in a new directory of its own, waits for it, then gathers its status, both
 * output streams and the files it left there. Directories come from one process-wide holder that
 * deletes them at exit, so a path given to a test stays usable until then. The text helpers split
 * such output into lines for assertions to match.
 */
#include "support/run_kovrin.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The temporary folders of the test process, removed when it exits. A forked
// child that exits leaves them alone: its parent still reads them.
class TempDirs {
 public:
  std::string make() {
    std::string tmpl = (fs::temp_directory_path() / "kovrin-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on tmpl holds the real directory name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    std::lock_guard<std::mutex> lock(mutex_);
    dirs_.push_back(tmpl);
    return tmpl;
  }
  ~TempDirs() {
    if (getpid() != owner_) return;
    // With an error_code, a failed removal is ignored instead of being thrown out of the
    // destructor.
    std::error_code ec;
    for (const std::string& d : dirs_) fs::remove_all(d, ec);
  }

 private:
  const pid_t owner_ = getpid();
  std::mutex mutex_;
  std::vector<std::string> dirs_;
};

std::string make_temp_dir() {
  // Built on the first call, so the owner is whichever process first asks for a directory.
  static TempDirs dirs;
  return dirs.make();
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string fixture(const std::string& name) { return std::string(KOVRIN_FIXTURES) + "/" + name; }
std::string benchmark(const std::string& name) { return std::string(KOVRIN_BENCHMARKS) + "/" + name; }

bool have_benchmarks() {
  return std::string(KOVRIN_BENCHMARKS) != "" && std::filesystem::exists(benchmark("MANIFEST.tsv"));
}

std::string temp_file(const std::string& text, const std::string& suffix) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/input" + suffix;
  // The unnamed stream ends with this statement, which flushes and closes the file before its path
  // is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

KovrinRun run_kovrin(const std::vector<std::string>& args, int timeout_seconds) {
  return run_program(KOVRIN_BINARY, args, timeout_seconds);
}

KovrinRun run_program(const std::string& binary, const std::vector<std::string>& args, int timeout_seconds) {
  KovrinRun run;
  run.dir = make_temp_dir();
  // Both captures lie inside the run's directory, so the listing at the end has to leave these two
  // names out.
  std::string out_path = run.dir + "/.stdout", err_path = run.dir + "/.stderr";
  std::vector<std::string> abs_args;
  for (const std::string& a : args) {
    // Relative file arguments are resolved against the caller's directory,
    // since the child runs in its own empty directory.
    if (!a.empty() && a[0] != '-' && a[0] != '/' && fs::exists(a))
      abs_args.push_back(fs::absolute(a).string());
    else
      abs_args.push_back(a);
  }
  pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves without running the destructors or flushing the stdio buffers that the child
    // inherited from the test process.
    if (chdir(run.dir.c_str()) != 0) _exit(126);
    int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(o, 1);
    dup2(e, 2);
    dup2(in, 0);
    // A pending alarm survives execv, so a program that overruns is ended by SIGALRM unless it
    // handles that signal.
    alarm(timeout_seconds);
    std::vector<char*> argv;
    std::string prog = binary;
    argv.push_back(prog.data());
    for (std::string& a : abs_args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // An exit with 3 gives 3; death by SIGABRT, signal 6, gives 134.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  for (const auto& entry : fs::directory_iterator(run.dir)) {
    std::string name = entry.path().filename().string();
    if (name == ".stdout" || name == ".stderr") continue;
    run.files[name] = read_file(entry.path().string());
  }
  return run;
}

bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text))
    if (l == line) return true;
  return false;
}

int count_prefix(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines_of(text))
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}
