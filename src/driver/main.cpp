#include <cstdlib>
#include <iostream>

#include "driver/kovrin.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const int status = kovrin_main(argc, argv);
  // The tables of a large translation take long to free, and nothing is
  // left to do with them.
  std::cout.flush();
  std::_Exit(status);
}
