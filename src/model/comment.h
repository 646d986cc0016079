// The comment of a conditional effect. A run writes millions of rules whose
// comments repeat a handful of texts: each distinct text is kept once and a
// comment is a pointer to it.
#pragma once
#include <iosfwd>
#include <string>

class Comment {
 public:
  Comment() = default;
  Comment(const std::string& text) : text_(intern(text)) {}  // NOLINT: assigned from texts everywhere
  Comment(const char* text) : text_(intern(text)) {}         // NOLINT
  Comment& operator=(const std::string& text) {
    text_ = intern(text);
    return *this;
  }
  Comment& operator=(const char* text) {
    text_ = intern(text);
    return *this;
  }
  Comment& operator+=(const std::string& more);
  Comment& operator+=(const Comment& more) { return *this += more.str(); }

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }  // NOLINT
  bool empty() const { return text_->empty(); }

  friend bool operator==(const Comment& a, const Comment& b) { return a.text_ == b.text_; }
  friend bool operator==(const Comment& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const Comment& a, const char* b) { return *a.text_ == b; }

 private:
  static const std::string* intern(const std::string& text);
  static const std::string* intern(const char* text);
  static const std::string kEmpty;

  const std::string* text_ = &kEmpty;
};

std::ostream& operator<<(std::ostream& out, const Comment& c);
