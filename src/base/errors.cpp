#include "base/errors.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "base/phase.h"

namespace {

void out_of_memory() { report_fatal(10, __FILE__, __LINE__); end_process(10); }

}  // namespace

void install_out_of_memory_handler() { std::set_new_handler(out_of_memory); }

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
  while (registerExit()) {
  }
}

void fatal_exit(int code, const char* file, int line) {
  report_fatal(code, file, line);
  throw RunEnd(static_cast<ExitStatus>(code));
}

void internal_error(const char* what, const char* file, int line) {
  std::cout.flush();
  std::cerr << "kovrin: internal error: " << what << " failed at " << file << ":" << line << std::endl;
  std::exit(3);
}
