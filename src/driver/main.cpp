#include <cstdlib>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#if defined(__GLIBC__)
  // The heap grows in large steps and keeps its free top: a translation
  // frees and regrows large tables, and every page the kernel takes back
  // costs a fault when touched again. Untouched pages cost nothing.
  mallopt(M_TOP_PAD, 64 << 20);
#endif
  std::ios::sync_with_stdio(false);
  static StdoutBuffer stdout_buffer;
  const int status = kovrin_main(argc, argv);
  // The tables of a large translation take long to free, and nothing is
  // left to do with them.
  std::cout.flush();
  std::_Exit(status);
}
