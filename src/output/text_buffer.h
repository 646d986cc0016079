// A growable text buffer for the translated files. The files are made of
// millions of pieces of a few bytes; std::string pays an out-of-line call, a
// length update and a terminator on each append, this pays one inline check.
// It offers the part of the std::string interface the text makers use, so
// the same templates write into either.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > capacity_) grow_to(n);
  }

  void append(const char* s, size_t n) {
    std::memcpy(room(n), s, n);
    size_ += n;
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  // The same for a text whose kShort bytes from s may all be read: short
  // texts are copied as one fixed-size block, without a call.
  static constexpr size_t kShort = 32;
  void append_short(const char* s, size_t n) {
    if (n > kShort) return append(s, n);
    std::memcpy(room(kShort), s, kShort);
    size_ += n;
  }
  // Room for n more bytes to be written in place, then counted by advance.
  char* tail(size_t n) { return room(n); }
  void advance(size_t n) { size_ += n; }
  void append(size_t n, char c) {
    std::memset(room(n), c, n);
    size_ += n;
  }
  void push_back(char c) {
    *room(1) = c;
    ++size_;
  }
  TextBuffer& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  TextBuffer& operator+=(char c) {
    push_back(c);
    return *this;
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;

  // Where n more bytes go, growing the buffer when they do not fit.
  char* room(size_t n) {
    if (capacity_ - size_ < n) grow_to(size_ + n);
    return data_.get() + size_;
  }
  void grow_to(size_t need) {
    size_t cap = capacity_ < 4096 ? 4096 : capacity_ * 2;
    while (cap < need) cap *= 2;
    std::unique_ptr<char[]> fresh(new char[cap]);
    if (size_ != 0) std::memcpy(fresh.get(), data_.get(), size_);
    data_ = std::move(fresh);
    capacity_ = cap;
  }
};
