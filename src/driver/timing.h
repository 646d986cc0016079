// Phase timing registers and the ways a run ends early.
#pragma once

struct procRegister_t {
  const char* procedure;
  float diffTime;
  procRegister_t* next;
};
extern procRegister_t* procStackTop;

// Opens a timed phase; the name must stay valid until the matching exit.
void registerEntry(const char* name);
// Closes the innermost phase; false when none was open.
bool registerExit();

// Ends the run with the given status: flushes standard output and exits.
[[noreturn]] void exit_run(int status);
// Prints the fatal message of `code` (10: no memory, 20: too many schemas),
// closes every open phase and exits with `code`.
[[noreturn]] void fatal_exit(int code, const char* file, int line);
// An internal invariant failed: message on standard error, exit status 3.
[[noreturn]] void internal_error(const char* what, const char* file, int line);
// Makes every failed allocation end the run through fatal_exit(10).
void install_out_of_memory_handler();

#define KOVRIN_FATAL(code) fatal_exit((code), __FILE__, __LINE__)
#define KOVRIN_CHECK(cond)                                  \
  do {                                                       \
    if (!(cond)) internal_error(#cond, __FILE__, __LINE__);  \
  } while (0)
