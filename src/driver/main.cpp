#include <iostream>

#include "driver/kovrin.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return kovrin_main(argc, argv);
}
