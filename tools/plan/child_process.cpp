/*
 * Forks, execs and then polls a program until it exits or its deadline passes. Parent and child
 * both call setpgid, so the group exists before any kill, whichever runs first. Exit status 127
 * stands for a failed setup or exec and is reported as not started.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

ChildOutcome run_child(const std::vector<std::string>& args, const std::string& folder, const std::string& output,
                       double seconds) {
  ChildOutcome outcome;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is armed only from prctl on; a parent that ended earlier shows up as a
    // changed parent id.
    if (getppid() != parent) _exit(127);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    if (!output.empty()) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  outcome.started = true;
  setpgid(pid, pid);
  // Zero or negative seconds put the deadline at now, so a child still running at the first poll
  // is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds > 0 ? seconds : 0);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return outcome;
    if (std::chrono::steady_clock::now() >= deadline) {
      outcome.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
    if (outcome.status == 127) outcome.started = false;
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}
