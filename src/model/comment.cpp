#include "model/comment.h"

#include <cstdint>
#include <ostream>
#include <unordered_map>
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

namespace {

// Short joined texts by (text, appended text): many rules are joined with
// the same comments, and then share the result.
constexpr size_t kSharedJoinLimit = 256;

struct PairHash {
  size_t operator()(const std::pair<const std::string*, const std::string*>& p) const {
    const auto a = reinterpret_cast<std::uintptr_t>(p.first), b = reinterpret_cast<std::uintptr_t>(p.second);
    return static_cast<size_t>((a * 0x9e3779b97f4a7c15ULL) ^ (b + (a >> 7)));
  }
};
using JoinTable = std::unordered_map<std::pair<const std::string*, const std::string*>, const std::string*, PairHash>;

JoinTable& joins() {
  static JoinTable table;
  return table;
}

}  // namespace

Comment& Comment::operator+=(const std::string& more) {
  if (more.empty()) return *this;
  if (!owned() && str().size() + more.size() <= kSharedJoinLimit) {
    const std::string* added = &*texts().insert(more).first;
    const std::string*& joined = joins()[{text(), added}];
    if (joined == nullptr) {
      std::string both = str();
      both += more;
      joined = intern(both);
    }
    bits_ = shared(joined);
    return *this;
  }
  // Long texts grow in place: a rule joined many times would otherwise
  // leave every intermediate text behind.
  if (!owned()) bits_ = own(new std::string(str()));
  const_cast<std::string*>(text())->append(more);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const Comment& c) { return out << c.str(); }
