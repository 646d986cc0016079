// Runs made one after another in one process write what the same runs write
// each in a process of its own: every run starts from the tables a fresh
// process has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/kovrin.h"
#include "support/run_kovrin.h"

namespace {

namespace fs = std::filesystem;

struct Pair {
  std::string domain;
  std::string problem;
};

// Standard output without the CPU time figures, which differ between any
// two runs.
std::string without_times(const std::string& out) {
  static const std::regex took(" took [0-9.e+-]+ secs");
  return std::regex_replace(out, took, " took T secs");
}

// Where two texts part: the first line that differs, of each.
std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = lines_of(a), lb = lines_of(b);
  for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const std::string x = i < la.size() ? la[i] : "<end>", y = i < lb.size() ? lb[i] : "<end>";
    if (x != y) return "line " + std::to_string(i + 1) + ":\n  " + x + "\n  " + y;
  }
  return "";
}

// kovrin_main on `flags` and `pair` in this process, in a fresh working
// folder of its own, which is removed afterwards.
KovrinRun run_in_process(const std::vector<std::string>& flags, const Pair& pair) {
  std::vector<std::string> args = {KOVRIN_BINARY};
  args.insert(args.end(), flags.begin(), flags.end());
  args.push_back(pair.domain);
  args.push_back(pair.problem);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string dir = (fs::temp_directory_path() / "kovrin-repeated-XXXXXX").string();
  EXPECT_NE(mkdtemp(dir.data()), nullptr);
  const fs::path back = fs::current_path();
  fs::current_path(dir);

  std::ostringstream out;
  std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
  testing::internal::CaptureStderr();
  const std::new_handler handler = std::get_new_handler();
  KovrinRun r;
  r.status = kovrin_main(static_cast<int>(args.size()), argv.data());
  std::set_new_handler(handler);
  r.err = testing::internal::GetCapturedStderr();
  std::cout.rdbuf(saved);
  r.out = out.str();

  fs::current_path(back);
  for (const auto& entry : fs::directory_iterator(dir)) r.files[entry.path().filename()] = read_file(entry.path());
  fs::remove_all(dir);
  return r;
}

TEST(RepeatedRuns, EachRunInOneProcessWritesWhatItWritesAlone) {
  SKIP_WITHOUT_BENCHMARKS();
  // Two problems of different domains per family: the second run meets the
  // tables of the first, larger in some places and smaller in others.
  const struct {
    std::vector<std::string> flags;
    Pair first, second;
  } cases[] = {
      {{"-t0"},
       {"conformant-pb/safe/domain.pddl", "conformant-pb/safe/p5.pddl"},
       {"conformant-pb/uts-k/domain.pddl", "conformant-pb/uts-k/k01.pddl"}},
      {{"-t0", "-ckit", "-ckinl"},
       {"contingent-pb/bts/domain.adapted.pddl", "contingent-pb/bts/pfile010.pddl"},
       {"contingent-pb/bt/domain.adapted.pddl", "contingent-pb/bt/pfile002.adapted.pddl"}},
  };
  for (const auto& c : cases) {
    for (const Pair* pair : {&c.first, &c.second}) {
      const Pair files = {benchmark(pair->domain), benchmark(pair->problem)};
      SCOPED_TRACE(c.flags.back() + " " + pair->problem);
      std::vector<std::string> args = c.flags;
      args.push_back(files.domain);
      args.push_back(files.problem);
      const KovrinRun alone = run_kovrin(args);
      const KovrinRun inside = run_in_process(c.flags, files);
      ASSERT_EQ(alone.status, 0) << alone.err;
      EXPECT_EQ(inside.status, alone.status);
      EXPECT_EQ(inside.err, alone.err);
      EXPECT_EQ(first_difference(without_times(inside.out), without_times(alone.out)), "");
      ASSERT_EQ(alone.files.size(), 2u);
      ASSERT_EQ(inside.files.size(), 2u);
      for (const char* name : {"new-d.pddl", "new-p.pddl"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(alone.files.count(name) && inside.files.count(name));
        EXPECT_EQ(first_difference(inside.files.at(name), alone.files.at(name)), "");
      }
    }
  }
}

}  // namespace
