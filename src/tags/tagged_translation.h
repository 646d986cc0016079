// The tagged translation of conditional effects and the merge attempts.
#pragma once

class Act;
class When;

namespace t0c {

void proc_when_t0c_maximal(const When& w, Act& a_p);
void make_k_t0c();

}  // namespace t0c
