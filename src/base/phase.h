// Timed phases of a run: each prints a line when it begins and the CPU time
// it took when it ends, innermost first.
#pragma once
#include <cstddef>

struct procRegister_t {
  const char* procedure;
  float diffTime;
  procRegister_t* next;
};

// The open phases, innermost first, and how many they are: `phase_state`
// lives from the start of a run to the start of the next.
struct PhaseState {
  procRegister_t* top = nullptr;
  std::size_t open = 0;
};
extern PhaseState phase_state;
inline auto& procStackTop = phase_state.top;

// Drops the phases an earlier run left open (one that ended early),
// unreported, and gives phase_state its value at program start.
void reset_phase_state();

// Opens a timed phase; the name must stay valid until the matching exit.
void registerEntry(const char* name);
// Closes the innermost phase; false when none was open.
bool registerExit();

// A phase that lasts as long as its scope. One left by an exception stays
// open and unreported, as the run that ends early reports no more phases;
// one a fatal error has closed already is not closed twice.
class Phase {
 public:
  // The name must stay valid until the phase ends.
  explicit Phase(const char* name);
  ~Phase();
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;
  // Ends the phase before its scope does.
  void end();

 private:
  std::size_t depth_;
  int exceptions_;
};
