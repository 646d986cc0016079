// Phase timing registers and the early ends of a run.
#include "base/errors.h"
#include "base/phase.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Captures what is written to std::cout while it lives.
struct CoutCapture {
  // Must stay declared before saved: members are initialised in declaration order, and the
  // initialiser of saved already uses this buffer.
  std::ostringstream text;
  std::streambuf* saved;
  CoutCapture() : saved(std::cout.rdbuf(text.rdbuf())) {}
  // Runs before text is destroyed, so std::cout is never left pointing at a dead buffer. Nested
  // captures have to end in reverse order for the same reason.
  ~CoutCapture() { std::cout.rdbuf(saved); }
};

TEST(Timing, PhasesNestAndCloseInnermostFirst) {
  // The phase stack is global, so a phase left open by an earlier test in the same process would
  // spoil the checks below.
  ASSERT_EQ(procStackTop, nullptr);
  EXPECT_FALSE(registerExit());
  CoutCapture cap;
  registerEntry("outer");
  registerEntry("inner");
  ASSERT_NE(procStackTop, nullptr);
  EXPECT_STREQ(procStackTop->procedure, "inner");
  EXPECT_STREQ(procStackTop->next->procedure, "outer");
  // Some CPU time passes inside the inner phase.
  volatile double sink = 0;
  // The volatile sink keeps the compiler from dropping the loop.
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
  EXPECT_TRUE(registerExit());
  EXPECT_TRUE(registerExit());
  // With both phases closed, a further exit reports false and must print nothing, since the
  // pattern below has to match the whole output.
  EXPECT_FALSE(registerExit());
  EXPECT_EQ(procStackTop, nullptr);

  const std::string out = cap.text.str();
  const std::regex expected(
      "REGISTER \\(entering\\): outer\n"
      "REGISTER \\(entering\\): inner\n"
      "REGISTER: inner took ([0-9.e+-]+) secs\n"
      "REGISTER: outer took ([0-9.e+-]+) secs\n");
  std::smatch m;
  // An ASSERT, because the loop below reads the two captured figures, inner first and then outer,
  // which exist only after a match.
  ASSERT_TRUE(std::regex_match(out, m, expected)) << out;
  for (int g = 1; g <= 2; ++g) {
    double secs = std::stod(m[g].str());
    EXPECT_GE(secs, 0.0);
    EXPECT_LT(secs, 60.0);
  }
}

TEST(Timing, ElapsedTimeUsesTheDefaultNumberFormat) {
  CoutCapture cap;
  registerEntry("quick");
  procStackTop->diffTime -= 0.25f;  // pretend the phase started earlier
  registerExit();
  // Six significant digits at most, no fixed notation padding.
  const std::regex expected("REGISTER \\(entering\\): quick\nREGISTER: quick took 0\\.25[0-9]{0,4} secs\n");
  // The pattern accepts 0.25 up to 0.259999, so the real time between entry and exit has to stay
  // under a hundredth of a second.
  EXPECT_TRUE(std::regex_match(cap.text.str(), expected)) << cap.text.str();
}

// The status of the RunEnd `body` throws, -1 when it throws none.
template <class F>
int status_thrown(F body) {
  try {
    body();
  } catch (const RunEnd& end) {
    // Only RunEnd is caught; any other exception passes through and fails the calling test.
    return end.code();
  }
  return -1;
}

TEST(Timing, TooManySchemasClosesEveryPhase) {
  CoutCapture cap;
  registerEntry("outer");
  registerEntry("inner");
  // The fatal path prints its messages, then closes the open phases from the innermost outwards,
  // and only then does RunEnd arrive here with 20.
  EXPECT_EQ(status_thrown([] { KOVRIN_FATAL(20); }), 20);
  EXPECT_EQ(procStackTop, nullptr);
  const std::regex expected(
      "REGISTER \\(entering\\): outer\n"
      "REGISTER \\(entering\\): inner\n"
      "ERROR: maximum operator schemata reached. Recompile\n"
      "ERROR: fatal error.\n"
      "REGISTER: inner took [^\n]* secs\n"
      "REGISTER: outer took [^\n]* secs\n");
  EXPECT_TRUE(std::regex_match(cap.text.str(), expected)) << cap.text.str();
}

TEST(Timing, OutOfMemoryNamesTheSourceFileAndLine) {
  // The message names the source file, not the directory it was built from.
  const struct {
    const char* file;
    int line;
    const char* message;
  } cases[] = {
      {"atom_table.cpp", 42, "ERROR[atom_table.cpp:42]: no more memory\nERROR: fatal error.\n"},
      {"/build/tree/src/grounding/atom_table.cpp", 137,
       "ERROR[atom_table.cpp:137]: no more memory\nERROR: fatal error.\n"},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so the exact comparison sees one message only. No phase is
    // open here, hence no REGISTER lines.
    CoutCapture cap;
    EXPECT_EQ(status_thrown([&] { fatal_exit(10, c.file, c.line); }), 10);
    EXPECT_EQ(cap.text.str(), c.message);
  }
}

// The statuses are the program's documented exit statuses.
TEST(Timing, EndRunThrowsItsStatus) {
  const std::pair<ExitStatus, int> cases[] = {
      {ExitStatus::done, 0},        {ExitStatus::usage, 1},     {ExitStatus::unreadable_input, 2},
      {ExitStatus::internal, 3},    {ExitStatus::no_memory, 10}, {ExitStatus::too_many_schemas, 20},
      {ExitStatus::cannot_open, 255},
  };
  for (const auto& [status, code] : cases) {
    EXPECT_EQ(status_thrown([&] { end_run(status); }), code);
    // Checks the enumerator's own value as well as the thrown code, so a change to either one is
    // noticed.
    EXPECT_EQ(static_cast<int>(status), code);
  }
}

// Scoped phases print what paired entry and exit calls print; one left by
// an exception stays open, one a fatal error closed is not closed again.
TEST(Timing, ScopedPhasesCloseAsTheirScopesEnd) {
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*body)();
    const char* expected;  // the lines, timing figures as "#"
    // How many records the body leaves on the global stack.
    size_t left_open;
  } cases[] = {
      {"nested scopes",
       [] {
         Phase outer("outer");
         { Phase inner("inner"); }
         // Locals are destroyed in reverse order, so second closes before outer although both end
         // at the same brace.
         Phase second("second");
       },
       "REGISTER (entering): outer\nREGISTER (entering): inner\nREGISTER: inner took # secs\n"
       "REGISTER (entering): second\nREGISTER: second took # secs\nREGISTER: outer took # secs\n",
       0},
      {"ended early",
       [] {
         Phase outer("outer");
         // Closes the phase at once. The destructor must then print nothing, which is why "after"
         // is the last expected line.
         outer.end();
         std::cout << "after\n";
       },
       "REGISTER (entering): outer\nREGISTER: outer took # secs\nafter\n", 0},
      {"left by the run's end",
       [] {
         try {
           Phase outer("outer");
           Phase inner("inner");
           // Unwinding destroys inner and outer, yet neither prints a closing line and both
           // records stay on the stack, giving the count of 2.
           end_run(ExitStatus::usage);
         } catch (const RunEnd&) {
         }
       },
       "REGISTER (entering): outer\nREGISTER (entering): inner\n", 2},
      {"closed by a fatal error",
       [] {
         try {
           Phase outer("outer");
           KOVRIN_FATAL(20);
         } catch (const RunEnd&) {
         }
       },
       "REGISTER (entering): outer\nERROR: maximum operator schemata reached. Recompile\n"
       "ERROR: fatal error.\nREGISTER: outer took # secs\n",
       0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(procStackTop, nullptr) << c.what;
    std::string out;
    {
      CoutCapture cap;
      c.body();
      // Timings differ from run to run, so each figure becomes "#" before the exact comparison.
      out = std::regex_replace(cap.text.str(), std::regex("took [0-9.e+-]+ secs"), "took # secs");
    }
    EXPECT_EQ(out, c.expected) << c.what;
    size_t open = 0;
    for (procRegister_t* p = procStackTop; p; p = p->next) ++open;
    EXPECT_EQ(open, c.left_open) << c.what;
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    // Closes whatever the body left open, two phases in the third case, so that the next case
    // starts with an empty stack. The closing lines go to a throwaway buffer.
    while (registerExit()) {
    }
    std::cout.rdbuf(saved);
  }
}

// The child's standard output goes to its standard error, where the death
// test can see it.
void to_stderr() { std::cout.rdbuf(std::cerr.rdbuf()); }

#if !defined(__SANITIZE_ADDRESS__)
// The statement runs in a child process, so its redirected stream, handler and open phase never
// reach the other tests. The request of 2^52 bytes is below the vector's size limit on a 64-bit
// platform, so reserve asks the allocator instead of throwing length_error, and the allocation
// itself is what fails.
TEST(TimingDeathTest, FailedAllocationEndsThroughTheFatalExit) {
  EXPECT_EXIT(
      {
        to_stderr();
        install_out_of_memory_handler();
        registerEntry("main()");
        volatile size_t huge = size_t(1) << 52;
        std::vector<char> v;
        v.reserve(huge);
        std::cerr << "allocated " << v.capacity() << "\n";
      },
      testing::ExitedWithCode(10),
      "ERROR\\[[^/\n]*\\.cpp:[0-9]+\\]: no more memory\n"
      "ERROR: fatal error.\n"
      "REGISTER: main\\(\\) took [^\n]* secs\n");
}
#endif

// The text of the failed condition must show up on standard error; unlike the neighbouring tests,
// this one does not redirect std::cout.
TEST(TimingDeathTest, InternalErrorNamesTheFailedCheck) {
  EXPECT_EXIT(
      {
        int two = 2;
        KOVRIN_CHECK(two == 3);
      },
      testing::ExitedWithCode(3), "two == 3");
}

// The anchored pattern allows nothing on standard error besides the two words, which are written
// without a newline or an explicit flush.
TEST(TimingDeathTest, EndProcessKeepsTheStatusAndFlushes) {
  EXPECT_EXIT(
      {
        to_stderr();
        std::cout << "last words";
        end_process(7);
      },
      testing::ExitedWithCode(7), "^last words$");
  // 255 is the largest status that fits the eight bits a POSIX parent gets from a normal exit.
  EXPECT_EXIT(end_process(255), testing::ExitedWithCode(255), "");
}

}  // namespace
