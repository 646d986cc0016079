/*
 * Stream output and direct callers both end in write_fully, which loops over the system call until
 * everything is out or an error stops it. Text collects in one fixed array that drain empties when
 * it is full, on sync and at destruction. The first failure sticks: from then on drain discards
 * what is buffered and reports failure.
 */
#include "output/fd_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

int write_fully(int fd, const char* p, size_t n) {
  while (n > 0) {
    // Cleared so that a stale value is not taken for this call's error.
    errno = 0;
    const ssize_t w = ::write(fd, p, std::min(n, kWritePiece));
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (!(w < 0 && errno == EINTR)) {
      return w < 0 && errno != 0 ? errno : -1;
    }
  }
  return 0;
}

FdOutBuffer::FdOutBuffer(int fd) : fd_(fd), buffer_(new char[kWritePiece]) {
  setp(buffer_.get(), buffer_.get() + kWritePiece);
}

FdOutBuffer::~FdOutBuffer() { drain(); }

bool FdOutBuffer::drain() {
  const size_t n = static_cast<size_t>(pptr() - pbase());
  setp(buffer_.get(), buffer_.get() + kWritePiece);
  if (failed_) return false;
  // A flush between a failed call and its perror must not change errno.
  const int saved = errno;
  if (n != 0 && write_fully(fd_, buffer_.get(), n) != 0) failed_ = true;
  if (!failed_) errno = saved;
  return !failed_;
}

FdOutBuffer::int_type FdOutBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize FdOutBuffer::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (pptr() == epptr() && !drain()) break;
    const std::streamsize room = epptr() - pptr();
    // With 10 bytes free and n = 25, 10 are copied, the buffer drains, and the next pass copies
    // 15.
    const std::streamsize k = std::min(room, n - done);
    std::memcpy(pptr(), s + done, static_cast<size_t>(k));
    pbump(static_cast<int>(k));
    done += k;
  }
  return done;
}

int FdOutBuffer::sync() { return drain() ? 0 : -1; }
