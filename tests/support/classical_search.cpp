/*
 * Reads a parameter-free planning domain and problem, finds a shortest plan by breadth-first
 * search, and replays given plans. Text passes through Reader, which builds a tree of Nodes, and
 * Builder, which checks it and turns names into the atom numbers of a ClassicalProblem. Both
 * bfs_search and check_plan then have Compiled turn that problem into bit masks over packed
 * states; the search also keeps every state it reaches in a StateStore. The domain must be built
 * before the problem, because :init and :goal may only use atoms the domain has numbered. Reader
 * reports errors through a string, while Builder throws ParseError, which parse_classical turns
 * into a returned message.
 */
#include "support/classical_search.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which a plain char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---- S-expressions ----------------------------------------------------------

struct Node {
  // Selects which fields count: a parenthesised form uses items, a symbol uses text and key.
  bool list = false;
  std::string text;  // symbol text, lower-cased copy in `key`
  std::string key;
  std::vector<Node> items;
  int line = 0;
};

struct ParseError {
  std::string message;
};

class Reader {
 public:
  // Only references are kept, so both strings must outlive the Reader.
  Reader(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  // Every top-level form of the text; comments run from ';' to the line end.
  std::vector<Node> read_all(std::string& error) {
    // stack[0] stands for the whole text and collects the top-level forms; each further entry is a
    // list still waiting for its ')'. The number of open parentheses is therefore stack.size() -
    // 1.
    std::vector<Node> stack(1);
    stack[0].list = true;
    size_t i = 0;
    int line = 1;
    while (i < text_.size()) {
      char c = text_[i];
      // Must come before the isspace test, which also accepts '\n' and would skip it without
      // counting the line. Comments stop in front of the newline for the same reason.
      if (c == '\n') {
        ++line;
        ++i;
      } else if (c == ';') {
        while (i < text_.size() && text_[i] != '\n') ++i;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '(') {
        // Output nesting is shallow; a hard bound keeps hostile input harmless.
        if (stack.size() > 200) {
          // 200 lists may be open at once and the 201st '(' is refused. This also bounds the
          // recursion of conjunction and effect, which go one call deeper per nesting level.
          error = where(line) + "nesting too deep";
          return {};
        }
        Node n;
        n.list = true;
        n.line = line;
        stack.push_back(std::move(n));
        ++i;
      } else if (c == ')') {
        if (stack.size() == 1) {
          error = where(line) + "unbalanced ')'";
          return {};
        }
        // The finished list is moved out before pop_back destroys its slot, then appended to the
        // list that encloses it.
        Node done = std::move(stack.back());
        stack.pop_back();
        stack.back().items.push_back(std::move(done));
        ++i;
      } else {
        // A symbol ends at a parenthesis, a ';' or white space. The current character is none of
        // these, so j ends beyond i and the outer loop advances. In "(at a)" the first symbol
        // starts at 1 and ends at 3, giving "at".
        size_t j = i;
        while (j < text_.size() && text_[j] != '(' && text_[j] != ')' && text_[j] != ';' &&
               !std::isspace(static_cast<unsigned char>(text_[j])))
          ++j;
        Node n;
        n.text = text_.substr(i, j - i);
        n.key = lower(n.text);
        n.line = line;
        stack.back().items.push_back(std::move(n));
        i = j;
      }
    }
    if (stack.size() != 1) {
      // Names the line of the innermost list left open, not the end of the text.
      error = where(stack.back().line) + "'(' not closed";
      return {};
    }
    return std::move(stack[0].items);
  }

  std::string where(int line) const { return file_ + ":" + std::to_string(line) + ": "; }

 private:
  const std::string& text_;
  const std::string& file_;
};

// ---- interpretation ---------------------------------------------------------

struct Literal {
  int atom;
  bool positive;
};

// Fills the ClassicalProblem it was given. A ParseError leaves that problem half filled, so the
// caller has to discard it.
class Builder {
 public:
  explicit Builder(ClassicalProblem& p) : p_(p) {}

  void domain(const std::vector<Node>& forms, const std::string& file) {
    file_ = file;
    // After single_define returns, items[1].items[1] is known to exist and to be a symbol.
    const Node& def = single_define(forms, "domain");
    p_.domain_name = def.items[1].items[1].text;
    // Declarations first, so that actions may come before :predicates.
    for (size_t i = 2; i < def.items.size(); ++i) {
      const Node& s = def.items[i];
      if (!s.list || s.items.empty() || s.items[0].list) fail(s, "expected a section");
      if (s.items[0].key == ":predicates") predicates(s);
    }
    // The heads can be read unchecked here because the first pass already failed on any section
    // that is not a list starting with a symbol.
    for (size_t i = 2; i < def.items.size(); ++i) {
      const Node& s = def.items[i];
      const std::string& head = s.items[0].key;
      if (head == ":predicates" || head == ":requirements") continue;
      if (head == ":action")
        action(s);
      else if (head == ":observation")
        fail(s, "observations are not supported");
      else
        fail(s, "unsupported section " + s.items[0].text);
    }
  }

  void problem(const std::vector<Node>& forms, const std::string& file) {
    file_ = file;
    const Node& def = single_define(forms, "problem");
    p_.problem_name = def.items[1].items[1].text;
    bool have_init = false, have_goal = false;
    for (size_t i = 2; i < def.items.size(); ++i) {
      const Node& s = def.items[i];
      if (!s.list || s.items.empty() || s.items[0].list) fail(s, "expected a section");
      const std::string& head = s.items[0].key;
      if (head == ":domain") {
        if (s.items.size() != 2 || s.items[1].list) fail(s, "expected (:domain NAME)");
        // Domain names are compared without regard to case, though the stored name keeps its
        // spelling.
        if (s.items[1].key != lower(p_.domain_name))
          fail(s, "problem is for domain " + s.items[1].text + ", not " + p_.domain_name);
      } else if (head == ":objects" || head == ":requirements") {
        continue;
      } else if (head == ":init") {
        have_init = true;
        // Sized by the atoms declared in the domain. It keeps a fact repeated within one :init
        // from entering init twice.
        std::vector<char> seen(p_.atoms.size(), 0);
        for (size_t j = 1; j < s.items.size(); ++j) {
          Literal l = literal(s.items[j]);
          if (!l.positive) fail(s.items[j], "negative literal in :init");
          if (!seen[l.atom]) p_.init.push_back(l.atom);
          seen[l.atom] = 1;
        }
      } else if (head == ":goal") {
        if (s.items.size() != 2) fail(s, "expected (:goal CONDITION)");
        // A goal of () or (and) counts as given. It adds no literals, so every state satisfies it
        // and the search returns an empty plan.
        have_goal = true;
        std::vector<Literal> g;
        conjunction(s.items[1], g);
        for (const Literal& l : g) (l.positive ? p_.goal_pos : p_.goal_neg).push_back(l.atom);
      } else {
        fail(s, "unsupported section " + s.items[0].text);
      }
    }
    if (!have_init) fail(def, "no :init");
    if (!have_goal) fail(def, "no :goal");
  }

 private:
  // Being noreturn, it lets callers use a node directly after the check that would have failed.
  [[noreturn]] void fail(const Node& n, const std::string& msg) const {
    throw ParseError{file_ + ":" + std::to_string(n.line) + ": " + msg};
  }

  // Accepts exactly one form, (define (KIND NAME) ...), and returns a reference into forms, so the
  // result lives only as long as they do.
  const Node& single_define(const std::vector<Node>& forms, const char* kind) {
    if (forms.empty()) throw ParseError{file_ + ":1: empty file"};
    if (forms.size() > 1) fail(forms[1], "text after the definition");
    const Node& d = forms[0];
    if (!d.list || d.items.size() < 2 || d.items[0].list || d.items[0].key != "define")
      fail(d, "expected (define ...)");
    const Node& h = d.items[1];
    if (!h.list || h.items.size() != 2 || h.items[0].list || h.items[1].list || h.items[0].key != kind)
      fail(h, std::string("expected (") + kind + " NAME)");
    return d;
  }

  // Joins the lower-cased symbols with single spaces, so (At  Home) and (at home) both give "at
  // home". This string is the key of atom_index.
  static std::string atom_name(const Node& n) {
    std::string s;
    for (const Node& x : n.items) s += (s.empty() ? "" : " ") + x.key;
    return s;
  }

  bool is_atom_form(const Node& n) const {
    if (!n.list || n.items.empty()) return false;
    for (const Node& x : n.items)
      if (x.list) return false;
    return true;
  }

  void predicates(const Node& s) {
    for (size_t j = 1; j < s.items.size(); ++j) {
      const Node& a = s.items[j];
      if (!is_atom_form(a)) fail(a, "expected an atom declaration");
      for (const Node& x : a.items)
        if (!x.key.empty() && x.key[0] == '?') fail(a, "predicates with parameters are not supported");
      std::string name = atom_name(a);
      // A repeated declaration keeps its first number.
      if (p_.atom_index.count(name)) continue;
      // The next number is the current size of atoms, so it has to be taken before the push_back
      // for atom_index and atoms to agree.
      p_.atom_index.emplace(name, static_cast<int>(p_.atoms.size()));
      p_.atoms.push_back(name);
    }
  }

  int atom(const Node& n) const {
    if (!is_atom_form(n)) fail(n, "expected an atom");
    const std::string& head = n.items[0].key;
    // Refusing these heads here gives a clearer message than "undeclared atom". It is also what
    // stops a nested (not (not (p))) and a `when` inside another `when`.
    if (head == "and" || head == "not" || head == "when" || head == "or" || head == "forall" || head == "exists" ||
        head == "oneof" || head == "imply")
      fail(n, "expected an atom, found " + n.items[0].text);
    auto it = p_.atom_index.find(atom_name(n));
    if (it == p_.atom_index.end()) fail(n, "undeclared atom (" + atom_name(n) + ")");
    return it->second;
  }

  Literal literal(const Node& n) const {
    if (n.list && !n.items.empty() && !n.items[0].list && n.items[0].key == "not") {
      if (n.items.size() != 2) fail(n, "expected (not ATOM)");
      return {atom(n.items[1]), false};
    }
    return {atom(n), true};
  }

  // A literal, or an (and ...) of them; () and (and) are empty.
  void conjunction(const Node& n, std::vector<Literal>& out) const {
    if (!n.list) fail(n, "expected a condition, found " + n.text);
    if (n.items.empty()) return;
    if (!n.items[0].list && n.items[0].key == "and") {
      // Nested conjunctions are flattened into one list: (and (p) (and (not (q)) ())) yields p and
      // not q.
      for (size_t i = 1; i < n.items.size(); ++i) conjunction(n.items[i], out);
      return;
    }
    out.push_back(literal(n));
  }

  static void split(const std::vector<Literal>& ls, std::vector<int>& pos, std::vector<int>& neg) {
    for (const Literal& l : ls) (l.positive ? pos : neg).push_back(l.atom);
  }

  void effect(const Node& n, ClassicalAction& a) const {
    if (!n.list) fail(n, "expected an effect, found " + n.text);
    if (n.items.empty()) return;
    const Node& head = n.items[0];
    if (!head.list && head.key == "and") {
      // Each part goes back through effect, so plain literals and `when` forms may be mixed and
      // nested under `and`; all of them collect in the same action.
      for (size_t i = 1; i < n.items.size(); ++i) effect(n.items[i], a);
    } else if (!head.list && head.key == "when") {
      if (n.items.size() != 3) fail(n, "expected (when CONDITION EFFECT)");
      std::vector<Literal> cond, eff;
      conjunction(n.items[1], cond);
      // The effect of a `when` is read as a plain conjunction of literals; the positive ones
      // become adds and the negative ones deletes.
      conjunction(n.items[2], eff);
      ClassicalWhen w;
      split(cond, w.pos, w.neg);
      split(eff, w.add, w.del);
      a.whens.push_back(std::move(w));
    } else {
      Literal l = literal(n);
      (l.positive ? a.add : a.del).push_back(l.atom);
    }
  }

  void action(const Node& s) {
    if (s.items.size() < 2 || s.items[1].list) fail(s, "expected an action name");
    ClassicalAction a;
    a.name = s.items[1].text;
    bool have_effect = false;
    // Parts come as keyword and value pairs, hence the step of two. A keyword at the very end has
    // no value and fails before items[i + 1] is read.
    for (size_t i = 2; i < s.items.size(); i += 2) {
      const Node& k = s.items[i];
      if (k.list || i + 1 >= s.items.size()) fail(k, "expected a keyword and its value");
      const Node& v = s.items[i + 1];
      if (k.key == ":parameters") {
        if (!v.list || !v.items.empty()) fail(v, "actions with parameters are not supported");
      } else if (k.key == ":precondition") {
        std::vector<Literal> pre;
        conjunction(v, pre);
        split(pre, a.pre_pos, a.pre_neg);
      } else if (k.key == ":effect") {
        // The keyword alone satisfies the later check, so an action with the effect () is accepted
        // and changes nothing.
        have_effect = true;
        effect(v, a);
      } else {
        fail(k, "unsupported action part " + k.text);
      }
    }
    if (!have_effect) fail(s, "action " + a.name + " has no :effect");
    p_.actions.push_back(std::move(a));
  }

  ClassicalProblem& p_;
  std::string file_;
};

bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// ---- states -----------------------------------------------------------------

using Word = uint64_t;

// The upper bits of the atom number pick the word and the low six bits the position in it: atom 70
// is bit 6 of word 1.
inline bool test(const Word* s, int a) { return (s[a >> 6] >> (a & 63)) & 1u; }
inline void set(Word* s, int a) { s[a >> 6] |= Word{1} << (a & 63); }

// Conditions and effects compiled to per-word masks: a condition holds when
// (s[word] & mask) == want for each of its entries.
struct Test {
  uint32_t word;
  Word mask, want;
};
struct Bits {
  uint32_t word;
  Word mask;
};
// A half-open range [begin, end) of indexes into one of the pools in Compiled. Indexes stay valid
// when a pool reallocates, which pointers would not.
struct Span {
  uint32_t begin = 0, end = 0;
};
struct CWhen {
  Span cond, del, add;
};
struct CAction {
  Span pre, del, add, whens;
};

// Holds all actions in four shared pools, with spans saying which entries belong to which
// condition or effect. It is built once per search or replay; apply changes only the scratch
// buffer fired_.
class Compiled {
 public:
  explicit Compiled(const ClassicalProblem& p) {
    for (const ClassicalAction& a : p.actions) {
      CAction c;
      c.pre = tests(a.pre_pos, a.pre_neg);
      c.del = bits(a.del);
      c.add = bits(a.add);
      c.whens.begin = static_cast<uint32_t>(whens_.size());
      // Each helper call finishes its own entries before the next one starts, which keeps every
      // span contiguous. The whens of one action are contiguous for the same reason.
      for (const ClassicalWhen& w : a.whens) whens_.push_back({tests(w.pos, w.neg), bits(w.del), bits(w.add)});
      c.whens.end = static_cast<uint32_t>(whens_.size());
      actions_.push_back(c);
    }
    goal_ = tests(p.goal_pos, p.goal_neg);
  }

  // An empty span has nothing to test and holds in every state.
  bool holds(Span t, const Word* s) const {
    for (uint32_t i = t.begin; i < t.end; ++i)
      if ((s[tests_[i].word] & tests_[i].mask) != tests_[i].want) return false;
    return true;
  }
  bool applicable(size_t a, const Word* s) const { return holds(actions_[a].pre, s); }
  bool is_goal(const Word* s) const { return holds(goal_, s); }

  // next := successor of cur under action a (the caller checked the precondition).
  void apply(size_t a, const Word* cur, Word* next, size_t words) {
    const CAction& c = actions_[a];
    std::copy(cur, cur + words, next);
    // fired_ is reused between calls to avoid an allocation per step. That makes apply non-const
    // and means one Compiled cannot serve two threads at once.
    fired_.resize(c.whens.end - c.whens.begin);
    // All conditions are evaluated on cur before next is changed, so no conditional effect sees
    // the result of another.
    for (uint32_t w = c.whens.begin; w < c.whens.end; ++w) fired_[w - c.whens.begin] = holds(whens_[w].cond, cur);
    // Unconditional and fired deletes all come before any add. If the action deletes atom 3 and a
    // fired `when` adds it, atom 3 ends up true; interleaving the two kinds would make the result
    // depend on order.
    clear(c.del, next);
    for (uint32_t w = c.whens.begin; w < c.whens.end; ++w)
      if (fired_[w - c.whens.begin]) clear(whens_[w].del, next);
    set(c.add, next);
    for (uint32_t w = c.whens.begin; w < c.whens.end; ++w)
      if (fired_[w - c.whens.begin]) set(whens_[w].add, next);
  }

 private:
  Span tests(const std::vector<int>& pos, const std::vector<int>& neg) {
    Span sp{static_cast<uint32_t>(tests_.size()), 0};
    for (int x : pos)
      if (std::find(neg.begin(), neg.end(), x) != neg.end()) {
        // Wanted both ways: a test that no state passes (s & 0 is never 1).
        tests_.push_back({0, 0, 1});
        // This one entry decides the condition, so the other literals are left out.
        sp.end = sp.begin + 1;
        return sp;
      }
    // Merges literals of the same word into one entry. The scan starts at sp.begin so that it
    // cannot alter an earlier condition. Wanting atoms 1 and 3 true and atom 0 false gives mask
    // 0b1011 and want 0b1010: a negative literal sets its mask bit and leaves the want bit 0.
    auto add = [&](int atom, bool positive) {
      const uint32_t w = static_cast<uint32_t>(atom >> 6);
      const Word bit = Word{1} << (atom & 63);
      for (uint32_t i = sp.begin; i < tests_.size(); ++i)
        if (tests_[i].word == w) {
          tests_[i].mask |= bit;
          if (positive) tests_[i].want |= bit;
          return;
        }
      tests_.push_back({w, bit, positive ? bit : 0});
    };
    for (int x : pos) add(x, true);
    for (int x : neg) add(x, false);
    sp.end = static_cast<uint32_t>(tests_.size());
    return sp;
  }

  // Builds one mask per touched word, again merging only within its own span. A duplicate atom
  // sets the same bit twice and has no further effect.
  Span bits(const std::vector<int>& atoms) {
    Span sp{static_cast<uint32_t>(bits_.size()), 0};
    for (int x : atoms) {
      const uint32_t w = static_cast<uint32_t>(x >> 6);
      const Word bit = Word{1} << (x & 63);
      bool merged = false;
      for (uint32_t i = sp.begin; i < bits_.size() && !merged; ++i)
        if (bits_[i].word == w) {
          bits_[i].mask |= bit;
          merged = true;
        }
      if (!merged) bits_.push_back({w, bit});
    }
    sp.end = static_cast<uint32_t>(bits_.size());
    return sp;
  }

  void clear(Span b, Word* s) const {
    for (uint32_t i = b.begin; i < b.end; ++i) s[bits_[i].word] &= ~bits_[i].mask;
  }
  void set(Span b, Word* s) const {
    for (uint32_t i = b.begin; i < b.end; ++i) s[bits_[i].word] |= bits_[i].mask;
  }

  std::vector<Test> tests_;
  std::vector<Bits> bits_;
  std::vector<CWhen> whens_;
  std::vector<CAction> actions_;
  Span goal_;
  std::vector<char> fired_;
};

// Mixes the word index into each word, so that equal words at different positions contribute
// differently. The value need not be unique, since StateStore::find compares the words themselves
// after a hash match.
uint64_t hash_words(const Word* s, size_t words) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ words;
  for (size_t i = 0; i < words; ++i) {
    uint64_t x = s[i] + 0x9e3779b97f4a7c15ull * (i + 1);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    h = (h ^ x) * 0x100000001b3ull;
  }
  return h ^ (h >> 29);
}

// The set of stored states: all states live back to back in one arena and
// the open-addressing table holds their positions.
class StateStore {
 public:
  // The table size must stay a power of two, because find and place reduce a hash with size - 1 as
  // a mask. A slot holds position + 1, leaving 0 to mean empty.
  explicit StateStore(size_t words) : words_(words), slots_(1024, 0), hashes_(1024, 0) {}

  size_t size() const { return count_; }
  // The pointer is valid only until the next insert, which may reallocate the arena.
  const Word* at(uint32_t i) const { return arena_.data() + size_t{i} * words_; }

  // The position of s if stored, else -1.
  long find(const Word* s, uint64_t h) const {
    size_t mask = slots_.size() - 1;
    // Linear probing ends at the first empty slot. There always is one, since insert keeps the
    // table at most half full, and entries are never removed, so no gap can hide a stored state.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint32_t v = slots_[i];
      if (v == 0) return -1;
      if (hashes_[i] == h && std::equal(s, s + words_, at(v - 1))) return v - 1;
    }
  }

  // Does not look for duplicates: the caller must have had -1 from find for the same state and
  // hash. The source must not lie in the arena, as vector::insert does not allow a range from the
  // vector itself.
  uint32_t insert(const Word* s, uint64_t h) {
    // Grows before the table would be more than half full: 1024 slots take 512 states, and the
    // 513th doubles the table to 2048.
    if (2 * (count_ + 1) > slots_.size()) grow();
    arena_.insert(arena_.end(), s, s + words_);
    uint32_t id = static_cast<uint32_t>(count_++);
    place(id, h);
    return id;
  }

 private:
  void place(uint32_t id, uint64_t h) {
    size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = id + 1;
    hashes_[i] = h;
  }

  void grow() {
    std::vector<uint32_t> old_slots(slots_.size() * 2, 0);
    std::vector<uint64_t> old_hashes(hashes_.size() * 2, 0);
    old_slots.swap(slots_);  // slots_ is now the larger, empty table
    old_hashes.swap(hashes_);
    // Entries must be placed anew because the larger mask changes their slots. The saved hashes
    // make this possible without reading the states again.
    for (size_t i = 0; i < old_slots.size(); ++i)
      if (old_slots[i] != 0) place(old_slots[i] - 1, old_hashes[i]);
  }

  size_t words_;
  size_t count_ = 0;
  std::vector<Word> arena_;
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> hashes_;
};

// Rounds up, so 64 atoms need one word and 65 need two. A problem without atoms still gets one
// word, which keeps the state from being empty.
size_t words_for(const ClassicalProblem& p) { return std::max<size_t>(1, (p.atoms.size() + 63) / 64); }

std::vector<Word> initial_state(const ClassicalProblem& p) {
  std::vector<Word> s(words_for(p), 0);
  for (int a : p.init) set(s.data(), a);
  return s;
}

}  // namespace

ClassicalParse parse_classical(const std::string& domain_text, const std::string& problem_text,
                               const std::string& domain_name, const std::string& problem_name) {
  ClassicalParse out;
  std::string error;
  std::vector<Node> d = Reader(domain_text, domain_name).read_all(error);
  if (!error.empty()) return {std::nullopt, error};
  std::vector<Node> p = Reader(problem_text, problem_name).read_all(error);
  if (!error.empty()) return {std::nullopt, error};
  ClassicalProblem problem;
  try {
    // The tree nodes and the names live in this function, so they outlast the references Builder
    // takes. The problem is moved into the result only after both steps succeed.
    Builder b(problem);
    b.domain(d, domain_name);
    b.problem(p, problem_name);
  } catch (const ParseError& e) {
    return {std::nullopt, e.message};
  }
  out.problem = std::move(problem);
  return out;
}

ClassicalParse parse_classical_files(const std::string& domain_path, const std::string& problem_path) {
  std::string d, p;
  if (!read_text(domain_path, d)) return {std::nullopt, domain_path + ": cannot read"};
  if (!read_text(problem_path, p)) return {std::nullopt, problem_path + ": cannot read"};
  return parse_classical(d, p, domain_path, problem_path);
}

SearchResult bfs_search(const ClassicalProblem& p, size_t max_states) {
  SearchResult r;
  const size_t words = words_for(p);
  Compiled c(p);
  std::vector<Word> cur = initial_state(p), next(words);
  // The initial state is tested here because the loop tests only generated successors. Success
  // gives an empty plan, with states and expanded left at 0.
  if (c.is_goal(cur.data())) {
    r.status = SearchStatus::Solved;
    return r;
  }
  if (max_states == 0) {
    r.status = SearchStatus::LimitHit;
    return r;
  }
  StateStore store(words);
  // Both are indexed by store position and must receive an entry with every insert. The entries of
  // position 0 are placeholders that plan_to never reads.
  std::vector<uint32_t> parent, via;  // per stored state: predecessor and action
  store.insert(cur.data(), hash_words(cur.data(), words));
  parent.push_back(0);
  via.push_back(0);

  // Follows the predecessors back to position 0 and reverses the names. If state 5 came from 2 by
  // b, 2 from 0 by a, and the goal follows from 5 by c, it collects c, b, a and returns a, b, c.
  // The goal state itself is never stored, which is why its action is passed in.
  auto plan_to = [&](uint32_t id, uint32_t last_action) {
    std::vector<std::string> plan{p.actions[last_action].name};
    for (; id != 0; id = parent[id]) plan.push_back(p.actions[via[id]].name);
    std::reverse(plan.begin(), plan.end());
    return plan;
  };

  // States are stored in breadth-first order, so the store is the queue.
  for (uint32_t id = 0; id < store.size(); ++id) {
    // The state is copied out because an insert below may move the arena and leave a pointer into
    // it dangling.
    std::copy(store.at(id), store.at(id) + words, cur.begin());
    ++r.expanded;
    for (size_t ai = 0; ai < p.actions.size(); ++ai) {
      if (!c.applicable(ai, cur.data())) continue;
      c.apply(ai, cur.data(), next.data(), words);
      const uint64_t h = hash_words(next.data(), words);
      // This also drops actions that change nothing, as their successor is the stored current
      // state.
      if (store.find(next.data(), h) >= 0) continue;
      // Testing the goal when a state is generated still gives a shortest
      // plan: every state of depth d is generated before any of depth d + 1.
      if (c.is_goal(next.data())) {
        r.status = SearchStatus::Solved;
        r.plan = plan_to(id, static_cast<uint32_t>(ai));
        r.states = store.size();
        return r;
      }
      // Checked after the goal test, so a goal reached while the store is full still counts as
      // Solved.
      if (store.size() >= max_states) {
        r.status = SearchStatus::LimitHit;
        r.states = store.size();
        return r;
      }
      store.insert(next.data(), h);
      parent.push_back(id);
      via.push_back(static_cast<uint32_t>(ai));
    }
  }
  // The loop ran out of stored states, so every reachable state was expanded and none met the
  // goal.
  r.status = SearchStatus::NoPlan;
  r.states = store.size();
  return r;
}

std::optional<std::vector<std::string>> bfs(const ClassicalProblem& p, size_t max_states) {
  SearchResult r = bfs_search(p, max_states);
  // Keeps the two outcomes apart: an empty plan means the goal held at the start, nullopt that no
  // plan was found.
  if (r.status != SearchStatus::Solved) return std::nullopt;
  return std::move(r.plan);
}

PlanCheck check_plan(const ClassicalProblem& p, const std::vector<std::string>& plan) {
  std::unordered_map<std::string, size_t> by_name;
  // emplace keeps the first of several actions whose names differ only in case.
  for (size_t i = 0; i < p.actions.size(); ++i) by_name.emplace(lower(p.actions[i].name), i);
  const size_t words = words_for(p);
  Compiled c(p);
  std::vector<Word> cur = initial_state(p), next(words);
  for (size_t step = 0; step < plan.size(); ++step) {
    auto it = by_name.find(lower(plan[step]));
    const std::string at = "step " + std::to_string(step + 1) + " (" + plan[step] + "): ";
    if (it == by_name.end()) return {false, at + "no such action"};
    const ClassicalAction& a = p.actions[it->second];
    // Literals are tested one by one instead of through Compiled::applicable, so that the message
    // can name the one that is false.
    for (int x : a.pre_pos)
      if (!test(cur.data(), x)) return {false, at + "precondition (" + p.atoms[x] + ") is false"};
    for (int x : a.pre_neg)
      if (test(cur.data(), x)) return {false, at + "precondition (not (" + p.atoms[x] + ")) is false"};
    // apply does not check the precondition itself; the two loops above have done so. It
    // overwrites next completely, so the old state left there by the swap does no harm.
    c.apply(it->second, cur.data(), next.data(), words);
    cur.swap(next);
  }
  // With an empty plan this tests the initial state itself.
  for (int x : p.goal_pos)
    if (!test(cur.data(), x)) return {false, "goal (" + p.atoms[x] + ") is false at the end"};
  for (int x : p.goal_neg)
    if (test(cur.data(), x)) return {false, "goal (not (" + p.atoms[x] + ")) is false at the end"};
  return {true, ""};
}
