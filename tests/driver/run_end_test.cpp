// A run that ends early returns its status from kovrin_main, in the calling
// process, through RunEnd.
#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/options.h"
#include "base/phase.h"
#include "driver/kovrin.h"

namespace {

struct Ended {
  int status;
  std::string out;
  std::string err;
};

// Runs kovrin_main on `args` with both streams captured; the phases the
// run leaves open are closed afterwards, out of the captured text.
Ended run_main(std::vector<std::string> args) {
  args.insert(args.begin(), "kovrin");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
  testing::internal::CaptureStderr();
  const std::new_handler handler = std::get_new_handler();
  Ended e;
  e.status = kovrin_main(static_cast<int>(args.size()), argv.data());
  std::set_new_handler(handler);
  e.err = testing::internal::GetCapturedStderr();
  e.out = out.str();
  std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  while (registerExit()) {
  }
  std::cout.rdbuf(saved);
  options.contingent.fail_check = false;  // the one flag the cases set
  return e;
}

TEST(RunEnd, StatusesArriveInTheCallingProcess) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out_line;  // a line of standard output, or none
    const char* err_has;   // a piece of standard error
  } cases[] = {
      // An unknown flag prints the help text.
      {{"-nosuchflag", "d.pddl", "p.pddl"}, 1, "usage: kovrin {-s <prefix>} {FLAGS} <domain> <problem>", ""},
      // Too few arguments: the help text, before anything else.
      {{"d.pddl"}, 1, "Flags:", ""},
      // A conflict between flags names the flag.
      {{"-cfc", "d.pddl", "p.pddl"}, 1, "-cfc requires imply rules for k (-ckinl), for concluding k0 atoms", ""},
      // A file that cannot be opened.
      {{"/nonexistent/kovrin/d.pddl", "/nonexistent/kovrin/p.pddl"}, 255, nullptr,
       "ERROR: parsing files: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Ended e = run_main(c.args);
    EXPECT_EQ(e.status, c.status);
    if (c.out_line) {
      EXPECT_NE(("\n" + e.out).find(std::string("\n") + c.out_line + "\n"), std::string::npos) << e.out;
    }
    EXPECT_NE(e.err.find(c.err_has), std::string::npos) << e.err;
  }
}

}  // namespace
