#include <cstdlib>
#include <iostream>

#include "base/heap.h"
#include "driver/kovrin.h"
#include "output/fd_output.h"

namespace {

// Standard output through a buffer that writes in moderate pieces: traces
// run to gigabytes. On exit this one is drained and the stream given back
// its own buffer before the library's last flush.
struct StdoutBuffer {
  FdOutBuffer buffer{1};
  std::streambuf* standard = std::cout.rdbuf(&buffer);
  ~StdoutBuffer() { std::cout.rdbuf(standard); }
};

}  // namespace

int main(int argc, char** argv) {
  configure_heap();
  std::ios::sync_with_stdio(false);
  static StdoutBuffer stdout_buffer;
  const int status = kovrin_main(argc, argv);
  // The tables of a large translation take long to free, and nothing is
  // left to do with them.
  std::cout.flush();
  std::_Exit(status);
}
