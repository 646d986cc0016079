/*
 * Keeps the open phases as a linked stack in phase_state, together with their count. registerEntry
 * pushes an entry stamped with the CPU time used so far, and registerExit pops the newest and
 * prints the difference. Phase ties such a pair to a scope and remembers the count after its own
 * entry, so scoped phases must end in reverse order of opening.
 */
#include "base/phase.h"

#include <sys/resource.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <new>

#include "base/errors.h"

PhaseState phase_state;

namespace {

// How many phases are open: a scoped phase knows by it whether a fatal
// error has closed it already.
auto& open_phases = phase_state.open;

float cpu_seconds() {
  struct rusage r;
  getrusage(RUSAGE_SELF, &r);
  return static_cast<float>(r.ru_utime.tv_sec + r.ru_stime.tv_sec + r.ru_utime.tv_usec / 1e6 +
                            r.ru_stime.tv_usec / 1e6);
}

}  // namespace

void registerEntry(const char* name) {
  // The handler would report its own line; this allocation reports here.
  std::new_handler handler = std::set_new_handler(nullptr);
  procRegister_t* entry = new (std::nothrow) procRegister_t;
  std::set_new_handler(handler);
  if (!entry) KOVRIN_FATAL(10);
  entry->procedure = name;
  entry->next = procStackTop;
  procStackTop = entry;
  ++open_phases;
  entry->diffTime = cpu_seconds();
  std::cout << "REGISTER (entering): " << name << "\n";
}

bool registerExit() {
  procRegister_t* entry = procStackTop;
  if (!entry) return false;
  float elapsed = cpu_seconds() - entry->diffTime;
  if (elapsed < 0 && elapsed > -1e-8) elapsed = 0;
  std::cout << "REGISTER: " << entry->procedure << " took " << static_cast<double>(elapsed) << " secs\n";
  procStackTop = entry->next;
  --open_phases;
  delete entry;
  return true;
}

void reset_phase_state() {
  while (procRegister_t* entry = procStackTop) {
    procStackTop = entry->next;
    delete entry;
  }
  phase_state = PhaseState{};
}

Phase::Phase(const char* name) : exceptions_(std::uncaught_exceptions()) {
  registerEntry(name);
  depth_ = open_phases;
}

void Phase::end() {
  if (open_phases >= depth_) registerExit();
  // No count reaches this value, so the destructor closes nothing more after an explicit end().
  depth_ = SIZE_MAX;
}

Phase::~Phase() {
  // Compared with the count at construction, not with zero, so a phase opened while another
  // exception is unwinding still ends normally.
  if (std::uncaught_exceptions() == exceptions_) end();
}
