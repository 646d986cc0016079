// The comment of a conditional effect. A run writes millions of rules whose
// comments repeat a handful of texts: each distinct assigned text is kept
// once and a comment points to it. A comment that rules joined into is
// extended in place, in a text of its own: joins can be many, and keeping
// every intermediate text would grow quadratically.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

class Comment {
 public:
  Comment() = default;
  Comment(const std::string& text) : bits_(shared(intern(text))) {}  // NOLINT: assigned from texts everywhere
  Comment(const char* text) : bits_(shared(intern(text))) {}         // NOLINT
  Comment(const Comment& o) : bits_(o.owned() ? own(new std::string(o.str())) : o.bits_) {}
  Comment(Comment&& o) noexcept : bits_(std::exchange(o.bits_, shared(&kEmpty))) {}
  Comment& operator=(const Comment& o) {
    if (this != &o) set(o.owned() ? own(new std::string(o.str())) : o.bits_);
    return *this;
  }
  Comment& operator=(Comment&& o) noexcept {
    if (this != &o) set(std::exchange(o.bits_, shared(&kEmpty)));
    return *this;
  }
  Comment& operator=(const std::string& text) {
    set(shared(intern(text)));
    return *this;
  }
  Comment& operator=(const char* text) {
    set(shared(intern(text)));
    return *this;
  }
  ~Comment() { set(shared(&kEmpty)); }

  Comment& operator+=(const std::string& more);

  const std::string& str() const { return *text(); }
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return str().empty(); }

  friend bool operator==(const Comment& a, const Comment& b) { return a.str() == b.str(); }
  friend bool operator==(const Comment& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const Comment& a, const char* b) { return a.str() == b; }

 private:
  static const std::string* intern(const std::string& text);
  static const std::string* intern(const char* text);
  static const std::string kEmpty;

  // A text pointer; the low bit marks a text this comment owns.
  uintptr_t bits_ = shared(&kEmpty);

  static uintptr_t shared(const std::string* s) { return reinterpret_cast<uintptr_t>(s); }
  static uintptr_t own(std::string* s) { return reinterpret_cast<uintptr_t>(s) | 1u; }
  bool owned() const { return (bits_ & 1u) != 0; }
  const std::string* text() const { return reinterpret_cast<const std::string*>(bits_ & ~uintptr_t{1}); }
  void set(uintptr_t bits) {
    if (owned()) delete text();
    bits_ = bits;
  }
};

std::ostream& operator<<(std::ostream& out, const Comment& c);
