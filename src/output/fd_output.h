// Writing to file descriptors in moderate pieces. On the kernels we run on,
// single writes of half a megabyte and more into the page cache run several
// times slower than the same bytes written in pieces of 128 KB, and the
// translation and its trace can run to gigabytes.
#pragma once
#include <cstddef>
#include <memory>
#include <streambuf>

// Largest piece handed to one write call.
constexpr size_t kWritePiece = 128 * 1024;

// Writes all n bytes at p to fd, retrying interrupted and partial writes.
// Returns 0, the errno of a failed write, or -1 when a write wrote nothing
// without an error.
int write_fully(int fd, const char* p, size_t n);

// The buffer of the process's standard output: it fills a buffer of its own
// and hands it on in pieces of at most kWritePiece, long texts included.
// A failed write makes the stream fail, as the standard buffer does.
class FdOutBuffer : public std::streambuf {
 public:
  explicit FdOutBuffer(int fd);
  ~FdOutBuffer() override;
  FdOutBuffer(const FdOutBuffer&) = delete;
  FdOutBuffer& operator=(const FdOutBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  int fd_;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;

  bool drain();
};
