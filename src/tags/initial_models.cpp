// The models of the initial situation, listed by an external SAT model
// enumerator over a DIMACS file in a temporary folder of the run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>

#include "base/errors.h"
#include "model/instance_db.h"
#include "tags/tag_computation.h"

namespace t0c {

namespace {

// The enumerator's files, in a folder of their own under $TMPDIR (or /tmp):
// runs that share a working folder keep their models apart. The folder goes
// when the run is done with it, also when the run ends early.
class ModelFiles {
 public:
  ModelFiles() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kovrin-models-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    cnf = (dir_.empty() ? std::string(".") : dir_) + "/.init.cnf";
    sols = cnf + ".sols";
  }
  ModelFiles(const ModelFiles&) = delete;
  ModelFiles& operator=(const ModelFiles&) = delete;
  ~ModelFiles() {
    std::remove(cnf.c_str());
    std::remove(sols.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }

  std::string cnf;
  std::string sols;

 private:
  std::string dir_;
};

inline int atom_of(int l) { return l < 0 ? -l : l; }

void warn(const std::string& path, const std::string& what) {
  std::cout.flush();
  std::cerr << "kovrin: warning: model enumerator " << path << ": " << what
            << "; continuing without initial-state tags" << std::endl;
}

// Every model becomes a tag of nearly every atom: beyond this many models the
// tag table cannot be held, and a partial list of initial states would make
// the merge over them unsound.
size_t max_models() {
  const size_t per_atom = 4000000 / std::max<size_t>(1, all_atoms.size());
  return std::max<size_t>(1, std::min<size_t>(100000, per_atom));
}

[[noreturn]] void too_many_models(pid_t pid, size_t limit) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::cout.flush();
  std::cerr << "kovrin: the initial situation has more than " << limit
            << " models, too many to use as tags (-s0); use the default tag regime" << std::endl;
  end_run(ExitStatus::usage);
}

size_t count_solutions(const std::string& text, size_t from) {
  size_t n = 0;
  for (size_t p = from; (p = text.find("Solution", p)) != std::string::npos; p += 8)
    if (p == 0 || text[p - 1] == '\n') ++n;
  return n;
}

// Runs `path -#a cnf` without a shell and returns what it wrote on standard
// output; false when it could not be run or failed.
bool run_enumerator(const std::string& path, const std::string& cnf, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) {
    warn(path, std::strerror(errno));
    return false;
  }
  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    warn(path, std::strerror(errno));
    return false;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    const char* argv[] = {path.c_str(), "-#a", cnf.c_str(), nullptr};
    execv(path.c_str(), const_cast<char* const*>(argv));
    const int e = errno;
    const std::string msg = "kovrin: warning: cannot run model enumerator " + path + ": " + std::strerror(e) + "\n";
    if (write(2, msg.data(), msg.size()) < 0) {
    }
    _exit(127);
  }
  close(fds[1]);
  const size_t limit = max_models();
  size_t solutions = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      // Count from the start of the last partial line on.
      const size_t line_start = out.rfind('\n');
      const size_t from = line_start == std::string::npos ? 0 : line_start + 1;
      solutions -= count_solutions(out, from);
      out.append(buffer, static_cast<size_t>(n));
      solutions += count_solutions(out, from);
      if (solutions > limit) {
        close(fds[0]);
        too_many_models(pid, limit);
      }
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;  // reported by the child
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    warn(path, "ended with a failure status");
    return false;
  }
  return true;
}

// Keeps the text between the first and the second colon of every line that
// begins with "Solution", without one leading blank.
std::string solution_lines(const std::string& out) {
  std::string sols;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 8, "Solution") != 0) continue;
    const size_t first = line.find(':');
    if (first == std::string::npos) continue;
    const size_t second = line.find(':', first + 1);
    std::string text = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    sols += text;
    sols += '\n';
  }
  return sols;
}

}  // namespace

std::string enumerator_path() {
  const char* home = std::getenv("TRANSLATOR_HOME");
  if (home != nullptr && *home != '\0') return std::string(home).append("/relsat");
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::string_view exe(self, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash != std::string_view::npos) return std::string(exe.substr(0, slash)).append("/relsat");
  }
  return "./relsat";
}

void calc_models(std::set<std::set<int>>& models, std::set<int>& lits) {
  std::map<int, int> atom2var;
  std::map<int, int> var2atom;
  auto number = [&](int atom) {
    if (atom2var.count(atom)) return;
    const int v = static_cast<int>(atom2var.size()) + 1;
    atom2var[atom] = v;
    var2atom[v] = atom;
  };
  for (const ClauseView d : disj)
    for (int l : d) number(atom_of(l));
  for (int a : simple_unknown) number(a);

  const ModelFiles files;
  {
    std::ofstream cnf(files.cnf, std::ios::out | std::ios::trunc);
    cnf << "p cnf " << atom2var.size() << " " << disj.size() + simple_unknown.size() << "\n";
    for (const ClauseView d : disj) {
      for (int l : d) cnf << (l < 0 ? -atom2var[-l] : atom2var[l]) << " ";
      cnf << "0\n";
    }
    for (int a : simple_unknown) {
      const int v = atom2var[a];
      cnf << v << " " << -v << " 0\n";
    }
    if (!cnf) warn(files.cnf, "cannot write the CNF file");
  }

  const std::string path = enumerator_path();
  std::string out;
  const bool ran = run_enumerator(path, files.cnf, out);
  {
    std::ofstream sols(files.sols, std::ios::out | std::ios::trunc);
    if (ran) sols << solution_lines(out);
  }

  std::ifstream sols(files.sols);
  std::string line;
  while (std::getline(sols, line) && !sols.eof()) {
    std::set<int> model;
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      const long c = std::strtol(token.c_str(), nullptr, 10);
      if (c == 0) continue;
      auto it = var2atom.find(static_cast<int>(c < 0 ? -c : c));
      if (it == var2atom.end()) continue;  // not a variable of ours
      const int lit = c < 0 ? -it->second : it->second;
      model.insert(lit);
      lits.insert(lit);
    }
    for (const auto& [atom, var] : atom2var)
      if (!model.count(atom) && !model.count(-atom)) model.insert(-atom);
    models.insert(std::move(model));
  }
}

}  // namespace t0c
