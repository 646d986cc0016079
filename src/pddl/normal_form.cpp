/*
 * Turns conditions into shapes that code reading plain conjunctions of literals can handle.
 * normalizeConditions drives it: for every schema in the table it treats the precondition, then
 * the when-conditions, and last the goal. A condition that is already plain is kept as it is;
 * another is counted by countTerms, and buildTerms builds it once the count is within the cap.
 * check stops the run when a form is too large or holds a node that cannot be translated. The node
 * set filled by noteEffectList lets splitConditions skip lists found plain earlier.
 */
#include "pddl/normal_form.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <unordered_set>

#include "base/errors.h"
#include "pddl/names.h"
#include "pddl/run_state.h"

namespace {

// Lists are remembered by address, so an entry means something only while that node exists and
// stays unchanged.
struct NormalFormState {
  // Effect lists whose conditions noteEffectList found plain.
  std::unordered_set<const formula_t*> plain_effect_lists;
};
NormalFormState state;
auto& plain_effect_lists = state.plain_effect_lists;

using term_t = std::vector<formula_t*>;
using terms_t = std::vector<term_t>;

// One above the cap: every larger count collapses to 65, which still reads as too many. Sums and
// products of saturated counts stay at or below 65 * 65, so they cannot overflow.
constexpr size_t kSaturated = kMaxNormalFormTerms + 1;

size_t saturate(size_t n) { return std::min(n, kSaturated); }

// Members of a conjunction or disjunction in source order (lists are kept
// newest first).
std::vector<formula_t*> members(formula_t* list) {
  std::vector<formula_t*> out;
  forEachMember(list, [&](formula_t* m) { out.push_back(m); });
  std::reverse(out.begin(), out.end());
  return out;
}

// A node whose terms are built by concatenation (true) or by product
// (false): a disjunction in a disjunctive form, a conjunction in a
// conjunctive one, after pushing the pending negation.
bool concatenates(const formula_t* f, bool negated, bool disjunctive) {
  // Negation swaps the connectives (De Morgan). For (not (or a b)) in a disjunctive form,
  // conjunction is true and equals disjunctive, so the members are multiplied: one term, not-a and
  // not-b. A bare list counts as a conjunction.
  bool conjunction = (f->type != F_OR) != negated;
  return conjunction != disjunctive;
}

// Number of terms of the form, at most kSaturated; `bad` is set to the
// first node that cannot be translated.
size_t countTerms(formula_t* f, bool negated, bool disjunctive, const formula_t*& bad) {
  // After a bad node the count no longer matters; returning at once keeps the node found first for
  // the message.
  if (bad) return 0;
  if (!f) return 1;
  switch (f->type) {
    case F_ATOMIC:
      return 1;
    case F_NOT:
      // The negation is carried down as a flag, so a double negation cancels out.
      return countTerms(f->formula, !negated, disjunctive, bad);
    case F_AND:
    case F_OR:
    case F_LIST: {
      formula_t* list = f->type == F_LIST ? f : f->formula;
      // A sum starts at 0 and a product at 1. (and (or a b) (or c d e)) has 2 * 3 = 6 disjuncts.
      // An empty member turns a product into 0 even after it has saturated.
      bool sum = concatenates(f, negated, disjunctive);
      size_t n = sum ? 0 : 1;
      forEachMember(list, [&](formula_t* m) {
        size_t k = countTerms(m, negated, disjunctive, bad);
        n = sum ? saturate(n + k) : (n == 0 || k == 0 ? 0 : saturate(n * k));
      });
      return n;
    }
    default:
      // Quantifiers land here too, which is why they have to be unfolded first.
      bad = f;
      return 0;
  }
}

formula_t* literal(formula_t* atom, bool negated) {
  if (!negated) return atom;
  // A fresh node takes the flipped sign, because changing the atom in place would alter the
  // formula still being read. The argument list is shared with the original.
  formula_t* g = new_formula(F_ATOMIC);
  g->atomic = atom->atomic;
  g->atomic.neg = !atom->atomic.neg;
  return g;
}

// The terms of f; the caller has checked that their number is within the
// cap, so no intermediate result exceeds it (a product with an empty factor
// is empty at once).
terms_t buildTerms(formula_t* f, bool negated, bool disjunctive) {
  // One term without literals, in step with the count of 1 in countTerms; as a factor it changes
  // nothing.
  if (!f) return terms_t{term_t{}};
  switch (f->type) {
    case F_ATOMIC:
      return terms_t{term_t{literal(f, negated)}};
    case F_NOT:
      return buildTerms(f->formula, !negated, disjunctive);
    default:
      break;
  }
  formula_t* list = f->type == F_LIST ? f : f->formula;
  std::vector<formula_t*> parts = members(list);
  terms_t out;
  if (concatenates(f, negated, disjunctive)) {
    for (formula_t* m : parts) {
      terms_t t = buildTerms(m, negated, disjunctive);
      out.insert(out.end(), t.begin(), t.end());
    }
    return out;
  }
  // An empty factor makes the whole count 0, which passes the cap. Without this test, seven
  // two-way disjunctions ahead of it would first grow to 128 terms.
  const formula_t* bad = nullptr;
  for (formula_t* m : parts)
    if (countTerms(m, negated, disjunctive, bad) == 0) return out;
  // The product starts from a single empty term; starting from no terms, it would stay empty.
  out.push_back(term_t{});
  for (formula_t* m : parts) {
    terms_t factor = buildTerms(m, negated, disjunctive);
    terms_t next;
    next.reserve(out.size() * factor.size());
    // Earlier factors vary slowest, which keeps source order: (a or b) and (c or d) gives ac, ad,
    // bc, bd.
    for (const term_t& a : out)
      for (const term_t& b : factor) {
        term_t t = a;
        t.insert(t.end(), b.begin(), b.end());
        next.push_back(std::move(t));
      }
    out = std::move(next);
  }
  return out;
}

normal_form_t normalForm(formula_t* f, bool disjunctive) {
  normal_form_t nf;
  // Counting comes first, so an oversized form is refused before memory is spent on it. The count
  // means nothing when untranslatable is set, so that is tested first.
  size_t n = countTerms(f, false, disjunctive, nf.untranslatable);
  if (nf.untranslatable) return nf;
  if (n > kMaxNormalFormTerms) {
    nf.too_large = true;
    return nf;
  }
  nf.terms = buildTerms(f, false, disjunctive);
  return nf;
}

bool containsKind(const formula_t* f, bool (*pred)(const formula_t*)) {
  // An explicit stack replaces recursion, so long lists and deep nesting do not use up the call
  // stack. The predicate sees list cells as well as formulas.
  std::vector<const formula_t*> stack;
  if (f) stack.push_back(f);
  while (!stack.empty()) {
    const formula_t* g = stack.back();
    stack.pop_back();
    if (pred(g)) return true;
    if (g->type == F_ATOMIC) continue;
    for (const formula_t* child : {g->formula, g->next, g->literal, g->effect})
      if (child) stack.push_back(child);
  }
  return false;
}

bool isQuantifier(const formula_t* f) {
  return f->type == F_FORALL || f->type == F_FORALL_EFFECT || f->type == F_EXISTS;
}

// Without a quantifier the same pointer comes back, so the formula keeps its nodes.
formula_t* unfolded(formula_t* f) { return containsKind(f, isQuantifier) ? unfoldQuantifiers(f) : f; }

[[noreturn]] void stop(const std::string& message) {
  std::cout.flush();
  std::cerr << "ERROR: " << message << std::endl;
  end_run(ExitStatus::usage);
}

// The last argument ends the message, as in "the goal has more than 64 clauses in conjunctive
// normal form".
void check(const normal_form_t& nf, const std::string& where, const char* tooLarge) {
  if (nf.untranslatable)
    stop(std::string("cannot translate ") + constructText(nf.untranslatable) + " in " + where);
  if (nf.too_large)
    stop(where + " has more than " + std::to_string(kMaxNormalFormTerms) + " " + tooLarge);
}

void normalizePrecondition(schema_t* s) {
  s->prec = unfolded(s->prec);
  if (!s->prec || isPlainConjunction(s->prec)) return;
  normal_form_t nf = disjunctiveNormalForm(s->prec);
  check(nf, "the precondition of schema " + s->name, "disjuncts in disjunctive normal form");
  // A single disjunct is an ordinary conjunction and needs no flag. Zero disjuncts go on below and
  // leave prec_dnf set with an empty vector, which marks a precondition that never holds.
  if (nf.terms.size() == 1) {
    s->prec = conjunctionOf(nf.terms[0]);
    return;
  }
  s->prec_dnf = true;
  for (const term_t& t : nf.terms) s->prec_disjuncts.push_back(conjunctionOf(t));
}

// Replaces every conditional effect of a flat effect list whose condition is
// not a conjunction of literals by one conditional effect per disjunct.
formula_t* splitConditions(formula_t* list, const schema_t* s) {
  // head and link build the new list in the order of the old one, by always writing through the
  // last next pointer.
  formula_t* head = nullptr;
  formula_t** link = &head;
  auto append = [&](formula_t* member) {
    formula_t* cell = new_formula(F_LIST);
    cell->formula = member;
    *link = cell;
    link = &cell->next;
  };
  if (plain_effect_lists.count(list)) return list;
  bool changed = false;
  forEachMember(list, [&](formula_t* m) {
    if (!m || m->type != F_WHEN || isPlainConjunction(m->formula)) {
      append(m);
      return;
    }
    changed = true;
    normal_form_t nf = disjunctiveNormalForm(m->formula);
    check(nf, "the condition of a conditional effect of schema " + s->name,
          "disjuncts in disjunctive normal form");
    // (when (or p q) e) becomes (when p e) and (when q e). A condition with no disjuncts adds
    // nothing, so an effect that could never fire disappears.
    for (const term_t& t : nf.terms) {
      formula_t* w = new_formula(F_WHEN);
      w->formula = conjunctionOf(t);
      w->effect = copyReplaceFormula(m->effect, nullptr);
      append(w);
    }
  });
  // When no condition was split, the original list is returned and the new cells are simply left
  // in the node store.
  return changed ? head : list;
}

// A disjunction of atoms is already a clause, so it does not call for a rewrite of the goal.
bool isOrOfNonLiterals(const formula_t* f) {
  if (f->type != F_OR) return false;
  bool nonLiteral = false;
  forEachMember(f->formula, [&](const formula_t* m) { nonLiteral |= !m || m->type != F_ATOMIC; });
  return nonLiteral;
}

bool needsGoalForm(const formula_t* f) {
  return isQuantifier(f) || f->type == F_NOT || isOrOfNonLiterals(f);
}

void normalizeGoal() {
  // A goal without such a node is left alone, whatever its kind. A (know ...) goal with a negation
  // node inside gets past this test and then stops in check, as no form can hold it.
  if (!containsKind(goalSituation, needsGoalForm)) return;
  goalSituation = unfolded(goalSituation);
  normal_form_t nf = conjunctiveNormalForm(goalSituation);
  check(nf, "the goal", "clauses in conjunctive normal form");
  formula_t* list = nullptr;
  // Both loops run backwards and prepend, so clauses and their literals end up in source order. An
  // empty clause becomes an F_OR without members, and no clauses at all give an F_AND without
  // members.
  for (auto t = nf.terms.rbegin(); t != nf.terms.rend(); ++t) {
    formula_t* clause;
    if (t->size() == 1) {
      clause = t->front();
    } else {
      clause = new_formula(F_OR);
      for (auto l = t->rbegin(); l != t->rend(); ++l) {
        formula_t* cell = new_formula(F_LIST);
        cell->formula = *l;
        cell->next = clause->formula;
        clause->formula = cell;
      }
    }
    formula_t* cell = new_formula(F_LIST);
    cell->formula = clause;
    cell->next = list;
    list = cell;
  }
  goalSituation = new_formula(F_AND);
  goalSituation->formula = list;
}

}  // namespace

normal_form_t disjunctiveNormalForm(formula_t* f) { return normalForm(f, true); }

normal_form_t conjunctiveNormalForm(formula_t* f) { return normalForm(f, false); }

// Nested conjunctions count as plain, and so does a null formula, meaning no condition.
bool isPlainConjunction(const formula_t* f) {
  if (!f) return true;
  switch (f->type) {
    case F_ATOMIC:
      return true;
    case F_AND:
      return isPlainConjunction(f->formula);
    case F_LIST: {
      bool plain = true;
      forEachMember(f, [&](const formula_t* m) { plain = plain && isPlainConjunction(m); });
      return plain;
    }
    default:
      return false;
  }
}

void noteEffectList(const formula_t* list) {
  // Effects other than F_WHEN have no condition to test, so a list without conditional effects is
  // noted too.
  bool plain = true;
  forEachMember(list, [&](const formula_t* m) {
    plain = plain && (!m || m->type != F_WHEN || isPlainConjunction(m->formula));
  });
  if (plain) plain_effect_lists.insert(list);
}

void forgetEffectLists() { plain_effect_lists.clear(); }

formula_t* conjunctionOf(const std::vector<formula_t*>& literals) {
  // Walking backwards and prepending keeps the given order. No literals give an F_AND with a null
  // list, which isPlainConjunction accepts.
  formula_t* g = new_formula(F_AND);
  for (auto l = literals.rbegin(); l != literals.rend(); ++l) {
    formula_t* cell = new_formula(F_LIST);
    cell->formula = *l;
    cell->next = g->formula;
    g->formula = cell;
  }
  return g;
}

const char* constructText(const formula_t* f) {
  // A null formula is mapped to 0, which matches no kind and gets the default text.
  switch (f ? f->type : 0) {
    case F_FORALL_EFFECT:
      return "(forall ...) of an effect";
    case F_EMPTY:
      return "an empty formula";
    case F_CERTAINTY:
      return ":certainty";
    case F_SUM:
      return "(+ ...)";
    case F_MACRO:
      return "a formula macro";
    case F_SET:
      return "(:set ...)";
    case F_WHEN:
      return "(when ...)";
    case F_KNOW:
      return "(know ...)";
    case F_UNKNOWN:
      return "(unknown ...)";
    case F_ONEOF:
      return "(oneof ...)";
    case F_FORALL:
    case F_EXISTS:
      return "a quantifier that was not unfolded";
    default:
      return "a formula of an unknown kind";
  }
}

void normalizeConditions() {
  for (schema_t* s : _low_schemaTable) {
    if (!s) continue;
    normalizePrecondition(s);
    // The outer list has one cell per alternative. An alternative that is not itself a list, such
    // as F_EMPTY, has no conditions to split.
    for (formula_t* alt = s->effect; alt && alt->type == F_LIST; alt = alt->next)
      if (alt->formula && alt->formula->type == F_LIST) alt->formula = splitConditions(alt->formula, s);
  }
  normalizeGoal();
  plain_effect_lists.clear();
}

// Assigning into the same object keeps the plain_effect_lists reference valid.
void reset_normal_form_state() { state = NormalFormState{}; }
