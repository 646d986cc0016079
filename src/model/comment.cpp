#include "model/comment.h"

#include <ostream>
#include <unordered_set>

namespace {

// Node-based: the texts never move once stored.
std::unordered_set<std::string>& texts() {
  static std::unordered_set<std::string> table;
  return table;
}

// Rules come in runs with one comment: the last text answers most lookups.
const std::string* last_text = nullptr;

}  // namespace

const std::string Comment::kEmpty;

const std::string* Comment::intern(const std::string& text) {
  if (text.empty()) return &kEmpty;
  if (last_text != nullptr && *last_text == text) return last_text;
  last_text = &*texts().insert(text).first;
  return last_text;
}

const std::string* Comment::intern(const char* text) {
  if (*text == '\0') return &kEmpty;
  if (last_text != nullptr && *last_text == text) return last_text;
  last_text = &*texts().emplace(text).first;
  return last_text;
}

Comment& Comment::operator+=(const std::string& more) {
  if (!owned()) bits_ = own(new std::string(str()));
  const_cast<std::string*>(text())->append(more);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const Comment& c) { return out << c.str(); }
