// Tasks generated for the search tests.
#pragma once
#include <string>
#include <vector>

#include "search/task.h"

namespace search_tests {

using search::Atom;

// Briefcase world: a case moves between `locations` (all pairs connected),
// carrying along, by conditional effects, every object inside it. Objects
// start at location i % locations and must reach (i + 1) % locations, out of
// the case; the case starts at 0 and must end there.
inline search::Task briefcase(int locations, int objects) {
  search::TaskBuilder b;
  std::vector<Atom> case_at(locations), in(objects), out(objects);
  std::vector<std::vector<Atom>> at(objects, std::vector<Atom>(locations));
  for (int l = 0; l < locations; ++l) case_at[l] = b.add_atom("case-at-l" + std::to_string(l));
  for (int o = 0; o < objects; ++o) {
    in[o] = b.add_atom("in-o" + std::to_string(o));
    out[o] = b.add_atom("out-o" + std::to_string(o));
    for (int l = 0; l < locations; ++l) at[o][l] = b.add_atom("at-o" + std::to_string(o) + "-l" + std::to_string(l));
  }
  for (int from = 0; from < locations; ++from) {
    for (int to = 0; to < locations; ++to) {
      if (from == to) continue;
      b.add_action("move-l" + std::to_string(from) + "-l" + std::to_string(to), {case_at[from]});
      b.add_effect({case_at[to]}, {case_at[from]});
      for (int o = 0; o < objects; ++o) b.add_rule({in[o]}, {}, {at[o][to]}, {at[o][from]});
    }
  }
  for (int o = 0; o < objects; ++o) {
    for (int l = 0; l < locations; ++l) {
      b.add_action("put-in-o" + std::to_string(o) + "-l" + std::to_string(l), {at[o][l], case_at[l], out[o]});
      b.add_effect({in[o]}, {out[o]});
      b.add_action("take-out-o" + std::to_string(o) + "-l" + std::to_string(l), {in[o], case_at[l]});
      b.add_effect({out[o]}, {in[o]});
    }
  }
  std::vector<Atom> init = {case_at[0]}, goal = {case_at[0]};
  for (int o = 0; o < objects; ++o) {
    init.push_back(at[o][o % locations]);
    init.push_back(out[o]);
    goal.push_back(at[o][(o + 1) % locations]);
    goal.push_back(out[o]);
  }
  b.set_init(init);
  b.set_goal(goal);
  return std::move(b).build();
}

// `bits` atoms, each set and cleared by its own action, and a goal atom that
// only an action requiring the never-cleared atom `blocked` to be false adds:
// all 2^bits states are reachable, none is a goal, yet the relaxation (which
// ignores negative preconditions) sees no dead end.
inline search::Task blocked_toggles(int bits) {
  search::TaskBuilder b;
  const Atom blocked = b.add_atom("blocked");
  const Atom goal = b.add_atom("goal");
  for (int i = 0; i < bits; ++i) {
    const Atom p = b.add_atom("bit" + std::to_string(i));
    b.add_action("set" + std::to_string(i), {}, {p});
    b.add_effect({p}, {});
    b.add_action("clear" + std::to_string(i), {p});
    b.add_effect({}, {p});
  }
  b.add_action("finish", {}, {blocked});
  b.add_effect({goal}, {});
  b.set_init({blocked});
  b.set_goal({goal});
  return std::move(b).build();
}

}  // namespace search_tests
