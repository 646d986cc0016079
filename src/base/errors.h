// The ways a run ends: its exit statuses, the exception that carries one
// to the main function, and the fatal and internal errors.
#pragma once
#include <exception>

// The exit statuses of a run.
enum class ExitStatus : int {
  done = 0,               // finished, or stopped early on request
  usage = 1,              // usage error, option conflict, unresolved name, unsupported construct
  unreadable_input = 2,   // the scanner cannot read its input
  internal = 3,           // an internal invariant failed
  no_memory = 10,         // out of memory
  too_many_schemas = 20,  // more operator schemas than the tables hold
  cannot_open = 255,      // an input file cannot be opened
};

// Ends a run early; kovrin_main catches it and returns its status. It holds
// no allocated data, so throwing it needs no more than the runtime's
// emergency reserve.
class RunEnd : public std::exception {
 public:
  explicit RunEnd(ExitStatus status) noexcept : status_(status) {}
  ExitStatus status() const noexcept { return status_; }
  int code() const noexcept { return static_cast<int>(status_); }
  const char* what() const noexcept override { return "kovrin: run ended early"; }

 private:
  ExitStatus status_;
};

// Ends the run with the given status by throwing RunEnd; the messages are
// printed before the call, standard output is flushed where it is caught.
[[noreturn]] void end_run(ExitStatus status);
// Flushes standard output and ends the process: for main functions and
// forked children that have nothing left to unwind.
[[noreturn]] void end_process(int status);
// Prints the fatal message of `code` (10: no memory, 20: too many schemas)
// and closes every open phase; allocates nothing.
void report_fatal(int code, const char* file, int line);
// report_fatal, then ends the run with status `code` through RunEnd.
[[noreturn]] void fatal_exit(int code, const char* file, int line);
// An internal invariant failed: message on standard error, exit status 3.
[[noreturn]] void internal_error(const char* what, const char* file, int line);
// Makes every failed allocation end the process with the fatal message and
// status 10 at once: an allocation may fail where no exception may pass.
void install_out_of_memory_handler();

#define KOVRIN_FATAL(code) fatal_exit((code), __FILE__, __LINE__)
#define KOVRIN_CHECK(cond)                                  \
  do {                                                       \
    if (!(cond)) internal_error(#cond, __FILE__, __LINE__);  \
  } while (0)
