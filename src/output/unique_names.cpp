#include "output/unique_names.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "knowledge/knowledge_atoms.h"
#include "model/atom_index.h"
#include "model/instance_db.h"
#include "model/planner.h"

namespace {

// ASCII folding, as std::tolower does in the C locale kovrin runs in, without
// a library call per character.
inline unsigned char fold(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

struct CaselessHash {
  size_t operator()(std::string_view s) const {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ fold(c)) * 1099511628211ull;
    return h;
  }
};
struct CaselessEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (fold(a[i]) != fold(b[i])) return false;
    return true;
  }
};
using NameSet = std::unordered_set<std::string_view, CaselessHash, CaselessEqual>;

// ASCII folding of eight bytes at once: 0x20 is added to every byte from 'A'
// to 'Z'; bytes with the top bit set stay as they are.
inline uint64_t fold8(uint64_t x) {
  constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
  const uint64_t low7 = x & ~high;
  const uint64_t at_least_a = low7 + (0x80 - 'A') * ones;
  const uint64_t above_z = low7 + (0x80 - 'Z' - 1) * ones;
  const uint64_t upper = at_least_a & ~above_z & ~x & high;
  return x | (upper >> 2);
}

inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// Equal up to ASCII case gives equal hashes, a word at a time.
uint64_t caseless_hash(std::string_view s) {
  uint64_t h = s.size() * 0x9e3779b97f4a7c15ull;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ fold8(w)) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  const size_t rest = s.size() - i;
  if (rest != 0) {
    // The last bytes without a call: as the last eight bytes of the text,
    // shifted past those already taken, or byte by byte in a short text.
    uint64_t w = 0;
    if (s.size() >= 8) {
      std::memcpy(&w, s.data() + s.size() - 8, 8);
      w >>= 8 * (8 - rest);
    } else {
      for (size_t b = 0; b < rest; ++b) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i + b])) << (8 * b);
    }
    h = (h ^ fold8(w)) * 0x100000001b3ull;
  }
  return mix(h);
}

// True when two of `names` are equal up to case or one equals a reserved
// name. Most lists have no such pair, and this is all the work they need:
// an open-addressing table of hashes, filled with the slots fetched ahead, as
// a large table misses the cache on nearly every probe. Items are numbered
// reserved names first, then `names`; texts are read through the lists, so
// the check holds little beyond the table.
bool has_caseless_collision(const std::vector<std::string*>& names, const std::vector<std::string>& reserved) {
  const size_t n_reserved = reserved.size();
  const size_t n_items = n_reserved + names.size();
  auto text = [&](size_t item) -> std::string_view {
    return item < n_reserved ? std::string_view(reserved[item]) : std::string_view(*names[item - n_reserved]);
  };
  // One pass over the names: they sit far apart, in the actions.
  std::vector<uint64_t> hashes(n_items);
  std::vector<char> empty(n_items);
  for (size_t i = 0; i < n_items; ++i) {
    if (i >= n_reserved && i + 8 < n_items) __builtin_prefetch(names[i + 8 - n_reserved]);
    const std::string_view t = text(i);
    hashes[i] = caseless_hash(t);
    empty[i] = t.empty();
  }

  struct Slot {
    uint32_t hash_high;  // the top half of the hash, to skip most comparisons
    uint32_t item;       // 1 + item number; 0 marks an empty slot
  };
  // At most three quarters full.
  size_t capacity = 16;
  while (4 * n_items > 3 * capacity) capacity *= 2;
  std::vector<Slot> slots(capacity, Slot{0, 0});
  const size_t mask = capacity - 1;
  const CaselessEqual equal;
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < n_items; ++i) {
    if (i + kAhead < n_items) __builtin_prefetch(&slots[hashes[i + kAhead] & mask], 1);
    if (empty[i]) continue;
    const uint64_t h = hashes[i];
    const uint32_t high = static_cast<uint32_t>(h >> 32);
    for (size_t j = h & mask;; j = (j + 1) & mask) {
      Slot& s = slots[j];
      if (s.item == 0) {
        s = Slot{high, static_cast<uint32_t>(i + 1)};
        break;
      }
      // A reserved name may repeat among the reserved ones.
      if (s.hash_high == high && equal(text(s.item - 1), text(i))) {
        if (i >= n_reserved) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace

void make_names_unique(const std::vector<std::string*>& names, const std::vector<std::string>& reserved) {
  if (!has_caseless_collision(names, reserved)) return;

  // Every name as it stands, to check new names against.
  NameSet taken(reserved.begin(), reserved.end());
  taken.reserve(names.size() + reserved.size());
  for (const std::string* n : names)
    if (!n->empty()) taken.insert(*n);

  NameSet claimed(reserved.begin(), reserved.end());
  std::deque<std::string> fresh;  // stable texts for the views in `taken`
  std::vector<std::pair<std::string*, const std::string*>> renames;
  for (std::string* n : names) {
    if (n->empty() || claimed.insert(*n).second) continue;
    for (unsigned k = 2;; ++k) {
      std::string candidate = *n + "_" + std::to_string(k);
      if (taken.count(candidate)) continue;
      fresh.push_back(std::move(candidate));
      taken.insert(fresh.back());
      renames.emplace_back(n, &fresh.back());
      break;
    }
  }
  // Originals are replaced only now: the sets view their texts.
  for (auto& [n, name] : renames) *n = *name;
}

void make_output_names_unique() {
  std::vector<std::string*> actions_and_observations;
  for (size_t i = 1; i < actions_p.size(); ++i) actions_and_observations.push_back(&actions_p[i].name);
  for (size_t i = 1; i < observations_p.size(); ++i) actions_and_observations.push_back(&observations_p[i].name);
  make_names_unique(actions_and_observations);

  std::vector<std::string*> predicates;
  for (size_t x = 1; x < atoms_p.size(); ++x) predicates.push_back(&atoms_p[x]);
  make_names_unique(predicates, {dummy_pred});
}
