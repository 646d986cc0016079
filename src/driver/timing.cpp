/*
 * Keeps a stack of timed phases in CPU seconds and carries the ways a run stops. Opening a phase
 * pushes an entry and closing pops the innermost, so calls must nest. A fatal error prints its
 * message and pops whatever is still open; it then leaves by throwing RunEnd, or by exiting the
 * process when the allocation handler raised it.
 */
#include "driver/timing.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

procRegister_t* procStackTop = nullptr;

namespace {

// User plus system time, summed in double and narrowed once. Near 1000 seconds a float steps by
// about 0.00006, so shorter phases can read as 0.
float cpu_seconds() {
  struct rusage r;
  getrusage(RUSAGE_SELF, &r);
  return static_cast<float>(r.ru_utime.tv_sec + r.ru_stime.tv_sec + r.ru_utime.tv_usec / 1e6 +
                            r.ru_stime.tv_usec / 1e6);
}

// A new-handler that returns makes operator new try again, so this one must end the process.
void out_of_memory() { report_fatal(10, __FILE__, __LINE__); end_process(10); }

}  // namespace

void install_out_of_memory_handler() { std::set_new_handler(out_of_memory); }

void registerEntry(const char* name) {
  // The handler would report its own line; this allocation reports here.
  std::new_handler handler = std::set_new_handler(nullptr);
  procRegister_t* entry = new (std::nothrow) procRegister_t;
  std::set_new_handler(handler);
  if (!entry) KOVRIN_FATAL(10);
  entry->procedure = name;
  entry->next = procStackTop;
  procStackTop = entry;
  entry->diffTime = cpu_seconds();
  std::cout << "REGISTER (entering): " << name << "\n";
}

bool registerExit() {
  procRegister_t* entry = procStackTop;
  if (!entry) return false;
  float elapsed = cpu_seconds() - entry->diffTime;
  // Only a tiny negative difference becomes 0; a larger one is printed as it is.
  if (elapsed < 0 && elapsed > -1e-8) elapsed = 0;
  std::cout << "REGISTER: " << entry->procedure << " took " << static_cast<double>(elapsed) << " secs\n";
  procStackTop = entry->next;
  delete entry;
  return true;
}

void end_run(ExitStatus status) { throw RunEnd(status); }

void end_process(int status) {
  std::cout.flush();
  std::exit(status);
}

void report_fatal(int code, const char* file, int line) {
  // Nothing here may allocate: this also runs when memory is exhausted.
  if (code == 10) {
    // The name of the source file alone, wherever the build put it.
    const char* base = std::strrchr(file, '/');
    std::cout << "ERROR[" << (base ? base + 1 : file) << ":" << line << "]: no more memory\n";
  } else if (code == 20) {
    std::cout << "ERROR: maximum operator schemata reached. Recompile\n";
  }
  std::cout << "ERROR: fatal error.\n";
  // Pops innermost first until the stack is empty, printing a time for each phase left open.
  while (registerExit()) {
  }
}

void fatal_exit(int code, const char* file, int line) {
  report_fatal(code, file, line);
  throw RunEnd(static_cast<ExitStatus>(code));
}

// Standard output is flushed first so that earlier output precedes the message; open phases are
// not reported.
void internal_error(const char* what, const char* file, int line) {
  std::cout.flush();
  std::cerr << "kovrin: internal error: " << what << " failed at " << file << ":" << line << std::endl;
  std::exit(3);
}
