/*
 * Turns the text of a domain or problem file into tokens for the parser. The first yylex() call
 * reads all of standard input into one buffer, unless scanner_set_input() has already supplied the
 * text; later calls move a shared position through it. Names and numbers leave their value in
 * yylval, and line ends advance lineno. At the end of the text the buffer is dropped, so the call
 * after END_OF_INPUT starts on fresh input.
 */
#include "pddl/scanner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "base/errors.h"
#include "pddl/parse_tree.h"
#include "pddl/run_state.h"

yylval_t yylval;

namespace {

struct ScannerState {
  // The whole current file: read at the first call, dropped at its end.
  std::string buffer;
  size_t pos = 0;
  bool loaded = false;
};
ScannerState state;
// These references name the members of the one state object. Resetting assigns into that object
// rather than replacing it, so they stay valid.
auto& buffer = state.buffer;
auto& pos = state.pos;
auto& loaded = state.loaded;

struct keyword_t {
  const char* text;
  int token;
};

// Keywords in the priority order of the token table, split by their first
// character class. No two keywords of one group have equal length and a
// common prefix, so the longest match is unique.
const keyword_t colon_keywords[] = {
    {":typing", TYPING},
    {":equality", EQUALITY},
    {":conditional-effects", CONDITIONAL_EFFECTS},
    {":negative-preconditions", NEGATIVE_PRECONDITIONS},
    {":requirements", REQUIREMENTS},
    {":constants", CONSTANTS},
    {":types", TYPES},
    {":strips", STRIPS},
    {":predicates", PREDICATES},
    {":action", ACTION},
    {":observe", OBSERVE},
    {":parameters", PARAMETERS},
    {":precondition", PRECONDITION},
    {":effect", EFFECT},
    {":certainty", CERTAINTY},
    {":set", SET},
    {":formula", FORMULA},
    {":defined", DEFINED},
    {":situation", SITUATION},
    {":objects", OBJECTS},
    {":structural", STRUCTURAL},
    {":init", INIT},
    {":goal", GOAL},
    {":disjunctive-preconditions", DISJUNCTIVE_PRECONDITIONS},
    {":existential-preconditions", EXISTENTIAL_PRECONDITIONS},
    {":universal-preconditions", UNIVERSAL_PRECONDITIONS},
    {":quantified-preconditions", QUANTIFIED_PRECONDITIONS},
};

const keyword_t word_keywords[] = {
    {"domain", DOMAIN}, {"define", DEFINE}, {"either", EITHER},   {"or", OR},
    {"and", AND},       {"forall", FORALL}, {"not", NOT},         {"when", WHEN},
    {"know", KNOW},     {"unknown", UNKNOWN}, {"oneof", ONEOF},   {"problem", PROBLEM},
};

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '-'; }

void read_input() {
  buffer.clear();
  pos = 0;
  char chunk[8192];
  for (;;) {
    // One read may return only part of the input, so chunks are appended until a read returns 0. A
    // read interrupted by a signal (EINTR) is simply tried again.
    ssize_t n = read(0, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      std::cerr << "kovrin: cannot read the input file " << _low_yyfile << ": " << std::strerror(errno)
                << "\n";
      end_run(ExitStatus::unreadable_input);
    }
  }
  // Some editors begin a UTF-8 file with a byte-order mark.
  if (buffer.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  loaded = true;
}

// Length of the text at `pos` that matches `kw` ignoring case, or 0.
size_t match_keyword(const char* kw) {
  size_t n = std::strlen(kw);
  // Keeps the comparison inside the buffer when fewer characters remain than the keyword has.
  if (buffer.size() - pos < n) return 0;
  return strncasecmp(buffer.data() + pos, kw, n) == 0 ? n : 0;
}

// The number patterns: integer -?[0-9]+, float [0-9-][0-9]*\.[0-9]*.
int scan_number_or_hyphen() {
  const size_t size = buffer.size();
  size_t p = pos;
  const bool minus = buffer[p] == '-';
  ++p;
  while (p < size && is_digit(static_cast<unsigned char>(buffer[p]))) ++p;
  size_t int_len = 0;
  // A minus without a digit after it is no integer, so the length stays 0 and HYPHEN can win.
  if (!minus || p > pos + 1) int_len = p - pos;
  size_t float_len = 0;
  if (p < size && buffer[p] == '.') {
    size_t q = p + 1;
    while (q < size && is_digit(static_cast<unsigned char>(buffer[q]))) ++q;
    float_len = q - pos;
  }
  const size_t hyphen_len = minus ? 1 : 0;
  // Longest match; on equal length HYPHEN beats FLOAT beats INTEGER.
  if (hyphen_len >= float_len && hyphen_len >= int_len) {
    pos += 1;
    return HYPHEN;
  }
  std::string text;
  if (float_len >= int_len) {
    text.assign(buffer, pos, float_len);
    pos += float_len;
    yylval.real = static_cast<float>(std::strtod(text.c_str(), nullptr));
    return FLOAT;
  }
  text.assign(buffer, pos, int_len);
  pos += int_len;
  yylval.integer = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  return INTEGER;
}

}  // namespace

// Takes the newline along with the comment, so the line must be counted here: yylex() never sees
// that newline.
void skipComments() {
  const size_t nl = buffer.find('\n', pos);
  pos = nl == std::string::npos ? buffer.size() : nl + 1;
  ++lineno;
}

void scanner_discard() {
  buffer.clear();
  buffer.shrink_to_fit();
  pos = 0;
  loaded = false;
}

// Setting `loaded` makes yylex() scan this text instead of reading standard input. That holds
// until the text's end, where the buffer is discarded.
void scanner_set_input(const std::string& text) {
  buffer = text;
  pos = 0;
  loaded = true;
}

int yylex() {
  if (!loaded) read_input();
  const size_t size = buffer.size();
  while (pos < size) {
    const unsigned char c = static_cast<unsigned char>(buffer[pos]);
    switch (c) {
      case '\n':
        ++lineno;
        ++pos;
        continue;
      case '\r':
      case '\t':
      case ' ':
        ++pos;
        continue;
      case ';':
        skipComments();
        continue;
      case '(':
        ++pos;
        return LEFTPAR;
      case ')':
        ++pos;
        return RIGHTPAR;
      case '?':
        ++pos;
        return QUESTION;
      case '=':
        ++pos;
        return EQUAL;
      case ':': {
        // The longest keyword wins. With no match only the colon is consumed: ":foo" gives
        // TWODOTS, and the next call scans "foo" as a word.
        size_t best = 0;
        int token = TWODOTS;
        for (const keyword_t& kw : colon_keywords) {
          size_t n = match_keyword(kw.text);
          if (n > best) {
            best = n;
            token = kw.token;
          }
        }
        pos += best > 0 ? best : 1;
        return token;
      }
      default:
        break;
    }
    if (c == '-' || is_digit(c)) return scan_number_or_hyphen();
    if (is_letter(c)) {
      size_t end = pos + 1;
      while (end < size && is_name_char(static_cast<unsigned char>(buffer[end]))) ++end;
      const size_t len = end - pos;
      for (const keyword_t& kw : word_keywords) {
        // The whole word must match, so "order" is a name and not OR followed by "der".
        if (std::strlen(kw.text) == len && strncasecmp(buffer.data() + pos, kw.text, len) == 0) {
          pos = end;
          return kw.token;
        }
      }
      // Names are stored in upper case, so "Block" and "BLOCK" are the same name. The token
      // depends on what `defined` holds at this moment: a name entered there before it is scanned
      // comes back as DEF_NAME. The next name overwrites yylval.ident.
      yylval.ident.assign(buffer, pos, len);
      for (char& ch : yylval.ident)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      pos = end;
      return defined.find(yylval.ident) != defined.end() ? DEF_NAME : NAME;
    }
    // Any other character is returned as its own code; `c` is unsigned, so bytes above 127 stay
    // positive.
    ++pos;
    return c == 0 ? NUL_CHARACTER : c;
  }
  // End of this file: the next call reads on from standard input.
  scanner_discard();
  return END_OF_INPUT;
}

// Drops any unread input and the last token value. lineno is not touched here.
void reset_scanner_state() {
  state = ScannerState{};
  yylval = yylval_t{};
}
