/*
 * Parses domain and problem definitions by recursive descent with one lookahead token, tok, and
 * fills the shared parse tree tables. yyparse loops over the definitions in the input and hands
 * each to domainDefinition or problemDefinition, which call down to the parsers for actions,
 * macros, formulas and effects. Functions named "AfterLpar" start with the opening parenthesis
 * already consumed; parse functions leave tok on the first token after what they read. Formula
 * lists are built newest first, while variables and terms keep source order. Names are resolved
 * after the enclosing schema, macro or problem has been read, and a syntax error or too deep
 * nesting unwinds to yyparse as a ParseAbort.
 */
#include "pddl/parser.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "base/errors.h"
#include "base/input_messages.h"
#include "pddl/input_checks.h"
#include "pddl/names.h"
#include "pddl/normal_form.h"
#include "pddl/parse_tree.h"
#include "pddl/run_state.h"
#include "pddl/scanner.h"

namespace {

// Ends the parse of the current file with yyparse's result.
struct ParseAbort {
  // 1 for a syntax error, 2 for nesting that is too deep.
  int status;
};

// Nesting of formulas and effects, measured like the entries a table-driven
// parser keeps on its 10000-entry stack (about two per open level).
constexpr int kParserStack = 10000;
// With these values 4992 open levels fit exactly (16 + 2 * 4992 = 10000), and level 4993 ends the
// parse.
constexpr int kBaseEntries = 16;
constexpr int kEntriesPerLevel = 2;

// The parser's state, for one run.
struct ParserState {
  // yylval describes this token, so its text has to be taken before the next advance.
  int tok = END_OF_INPUT;  // the lookahead token
  int nesting = 0;
  // The deepest nesting reached, counting the depth that macro uses add; a
  // macro's own depth is measured while its formula is parsed.
  int deepest = 0;
  // Keyed by macro node. A macro without an entry adds no depth where it is used.
  std::map<const formula_t*, int> macro_depth;
};
ParserState state;
auto& tok = state.tok;
auto& nesting = state.nesting;
auto& deepest = state.deepest;
auto& macro_depth = state.macro_depth;

[[noreturn]] void overflow() {
  yyerror("parser stack overflow");
  throw ParseAbort{2};
}

// Ends the parse when `depth` open levels would not fit the stack.
void reach(int depth) {
  if (kBaseEntries + kEntriesPerLevel * depth > kParserStack) overflow();
  deepest = std::max(deepest, depth);
}

void advance() { tok = yylex(); }

[[noreturn]] void syntaxError() {
  yyerror("parse error");
  throw ParseAbort{1};
}

void expect(int token) {
  if (tok != token) syntaxError();
  advance();
}

std::string expectName() {
  if (tok != NAME) syntaxError();
  // The text is moved out before advance, which may overwrite yylval.
  std::string name = std::move(yylval.ident);
  advance();
  return name;
}

// Scope guard for one open level; the destructor also runs when a ParseAbort unwinds. If reach
// throws inside the constructor, the destructor does not run and nesting stays one too high, so
// yyparse sets it back to 0.
struct Level {
  Level() { reach(++nesting); }
  ~Level() { --nesting; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
};

// Prepends, so calling it in a loop gives a list that is newest first.
formula_t* cons(formula_t* f, formula_t* list) {
  formula_t* cell = new_formula(F_LIST);
  cell->formula = f;
  cell->next = list;
  return cell;
}

idList_t* newEntry(std::string name) {
  idList_t* e = new_idList();
  e->name = std::move(name);
  return e;
}

bool isAtomHead(int t) { return t == NAME || t == EQUAL || t == DEF_NAME; }
bool isRequirementKey(int t) {
  return t == TYPING || t == CONDITIONAL_EFFECTS || t == NEGATIVE_PRECONDITIONS || t == EQUALITY || t == STRIPS ||
         t == DISJUNCTIVE_PRECONDITIONS || t == EXISTENTIAL_PRECONDITIONS || t == UNIVERSAL_PRECONDITIONS ||
         t == QUANTIFIED_PRECONDITIONS;
}
bool isDefinitionKeyword(int t) { return t == REQUIREMENTS || t == TYPES || t == CONSTANTS || t == PREDICATES; }

// type: name | "(" "either" names ")"; an either list is kept newest first.
idList_t* parseType() {
  if (tok == NAME) return newEntry(expectName());
  if (tok != LEFTPAR) syntaxError();
  advance();
  expect(EITHER);
  // An either list needs at least one name.
  if (tok != NAME) syntaxError();
  idList_t* list = nullptr;
  while (tok == NAME) {
    idList_t* e = newEntry(expectName());
    e->next = list;
    list = e;
  }
  expect(RIGHTPAR);
  return list;
}

// Untyped variables, or groups "vars - type" (a group may be empty); source
// order, positions 1..n.
idList_t* parseVariables() {
  // pending points into the list being built, at the start of the current group. In "?x ?y - block
  // ?z - table" the first hyphen types x and y and clears pending, and z then starts a new group.
  idList_t* head = nullptr;
  idList_t* tail = nullptr;
  idList_t* pending = nullptr;  // first variable not yet given a type
  bool typed = false;
  int position = 0;
  for (;;) {
    if (tok == QUESTION) {
      advance();
      if (tok != NAME) syntaxError();
      idList_t* e = newEntry("?" + yylval.ident);
      e->id = ++position;
      if (tail)
        tail->next = e;
      else
        head = e;
      tail = e;
      if (!pending) pending = e;
      advance();
    } else if (tok == HYPHEN) {
      advance();
      idList_t* type = parseType();
      // The whole group shares one type list, so a change to it would show in every variable of
      // the group.
      for (idList_t* e = pending; e; e = e->next) e->type = type;
      pending = nullptr;
      typed = true;
    } else {
      break;
    }
  }
  // Once one group has a type, trailing variables without one are an error: "?x - block ?y" is
  // rejected, "?x ?y" is accepted.
  if (typed && pending) syntaxError();
  return head;
}

// names, or groups "names - type": objects and constants get numbers and
// enter `objects`; typed type names enter `types`.
void parseNameList(bool type_names) {
  std::vector<idList_t*> pending;
  bool typed = false;
  bool any = false;
  for (;;) {
    if (tok == NAME) {
      // Taken before expectName reads ahead, since the next token may be on a later line.
      const int line = lineno;
      idList_t* e = newEntry(expectName());
      if (type_names) {
        noteTypeName(e->name);
      } else {
        e->id = ++numberObjects;
        objects[e->name] = e;
        noteObject(e, line);
      }
      pending.push_back(e);
      any = true;
    } else if (tok == HYPHEN) {
      // Unlike in parseVariables, a hyphen with no names before it is an error.
      if (pending.empty()) syntaxError();
      advance();
      idList_t* type = parseType();
      // Names to the right of the hyphen are types as well, even if they are not declared on their
      // own.
      if (type_names)
        for (idList_t* t = type; t; t = t->next) noteTypeName(t->name);
      for (idList_t* e : pending) {
        e->type = type;
        if (type_names) types[e->name] = e;
      }
      // The type test has to hear of the new table entries before it is used again.
      if (type_names) typesChanged();
      pending.clear();
      typed = true;
    } else {
      break;
    }
  }
  // Rejects an empty list, and names without a type after a typed group.
  if (!any || (typed && !pending.empty())) syntaxError();
}

void parseKeys() {
  if (!isRequirementKey(tok)) syntaxError();
  while (isRequirementKey(tok)) {
    checkRequirement(tok);
    advance();
  }
}

void declarePredicate(std::string name, idList_t* args, int line) {
  formula_t* f = new_formula(F_ATOMIC);
  f->atomic.id = ++_low_numberPredicates;
  f->atomic.name = std::move(name);
  f->atomic.args = args;
  // A reference to the map slot lets one lookup serve both the test for an earlier declaration and
  // the store. The key is read from the node because name has been moved into it.
  formula_t*& entry = predicates[f->atomic.name];
  if (entry) notePredicateReplaced();
  entry = f;
  notePredicate(f, line);
  std::cout << "predicates size = " << predicates.size() << " for name = " << f->atomic.name << "\n";
}

// terms: names and variables, source order.
idList_t* parseTerms() {
  // Stops without an error at the first token that is neither a name nor a variable; the caller
  // checks what that token is.
  idList_t* head = nullptr;
  idList_t* tail = nullptr;
  for (;;) {
    idList_t* e;
    if (tok == NAME) {
      e = newEntry(expectName());
    } else if (tok == QUESTION) {
      advance();
      if (tok != NAME) syntaxError();
      e = newEntry("?" + yylval.ident);
      advance();
    } else {
      return head;
    }
    if (tail)
      tail->next = e;
    else
      head = e;
    tail = e;
  }
}

// After "(" and the predicate, "=" or macro name `head` (already read).
formula_t* atomicAfterHead(int head, std::string name) {
  idList_t* args = parseTerms();
  if (tok != RIGHTPAR) syntaxError();
  formula_t* result;
  if (head == DEF_NAME) {
    // A macro is expanded where it is used: the result is its formula with the arguments put in
    // for its variables, and no reference to the macro remains in the tree.
    auto entry = defined.find(name);
    KOVRIN_CHECK(entry != defined.end());
    formula_t* macro = entry->second;
    if (!macro->formula) {
      input_messages() << "ERROR: macro " << name << " is used but has no :formula\n";
      end_run(ExitStatus::usage);
    }
    // The copy nests as deep as the macro's formula, here.
    auto depth = macro_depth.find(macro);
    // A use at nesting 3 of a macro of depth 5 counts as 8 levels. reach also raises deepest, so a
    // macro that uses another one includes the inner depth in its own.
    if (depth != macro_depth.end()) reach(nesting + depth->second);
    result = copyReplaceFormula(macro->formula, buildInstantiation(macro->vars, args));
  } else {
    // The atom keeps the default id of -1 here; idMatchArgsVars runs over it later, when the
    // enclosing construct is complete.
    result = new_formula(F_ATOMIC);
    result->atomic.name = std::move(name);
    result->atomic.args = args;
  }
  advance();
  return result;
}

// After "(", with the predicate, "=" or a macro name as lookahead.
formula_t* atomicAfterLpar() {
  const int head = tok;
  // The equality token is given the name under which checkRequirement enters it in the predicates
  // table.
  std::string name = head == EQUAL ? std::string("=") : std::move(yylval.ident);
  advance();
  return atomicAfterHead(head, std::move(name));
}

// (not A) as a literal. A macro that expands to more than an atom cannot be
// negated in place; it becomes a negation node that effects report.
formula_t* negatedLiteral(formula_t* f) {
  if (f->type == F_ATOMIC) {
    f->atomic.neg = 1;
    return f;
  }
  formula_t* g = new_formula(F_NOT);
  g->formula = f;
  return g;
}

formula_t* parseFormula();

// "(forall (vars) body)" after the keyword: the same shape in formulas and
// effects, only the body differs.
formula_t* parseQuantified(int kind, formula_t* (*body)()) {
  // On entry tok is still the quantifier keyword. The level is counted by the caller's guard, so
  // none is opened here.
  advance();
  formula_t* g = new_formula(kind);
  expect(LEFTPAR);
  g->vars = parseVariables();
  expect(RIGHTPAR);
  g->formula = body();
  expect(RIGHTPAR);
  return g;
}

// formulas: one or more, newest first.
formula_t* parseFormulaList() {
  if (tok != LEFTPAR) syntaxError();
  formula_t* list = nullptr;
  while (tok == LEFTPAR) list = cons(parseFormula(), list);
  return list;
}

// (not F): an atom changes its sign, anything else gets a negation node.
formula_t* negation(formula_t* f) {
  // The sign is toggled, so (not (not p)) gives p again without a negation node.
  if (f->type == F_ATOMIC) {
    f->atomic.neg = !f->atomic.neg;
    return f;
  }
  formula_t* g = new_formula(F_NOT);
  g->formula = f;
  return g;
}

// "exists" and "imply" are connectives only when a formula follows them, so
// predicates of those names still read as before.
bool isConnectiveName(const std::string& name) { return name == "EXISTS" || name == "IMPLY"; }

formula_t* formulaAfterLpar() {
  // Counts one level for the parenthesis the caller has consumed, until this function returns.
  Level level;
  switch (tok) {
    case NAME:
      if (isConnectiveName(yylval.ident)) {
        // The name has to be saved before advance, because only the token after it tells a
        // connective from a predicate: (exists ?x) is an atom, (exists (?x) (p ?x)) a quantifier.
        std::string name = std::move(yylval.ident);
        advance();
        if (tok != LEFTPAR) return atomicAfterHead(NAME, std::move(name));
        if (name == "EXISTS") {
          formula_t* g = new_formula(F_EXISTS);
          expect(LEFTPAR);
          g->vars = parseVariables();
          expect(RIGHTPAR);
          g->formula = parseFormula();
          expect(RIGHTPAR);
          return g;
        }
        // (imply A B) is (or (not A) B); the list is kept newest first.
        formula_t* antecedent = parseFormula();
        formula_t* consequent = parseFormula();
        expect(RIGHTPAR);
        formula_t* g = new_formula(F_OR);
        g->formula = cons(consequent, cons(negation(antecedent), nullptr));
        return g;
      }
      return atomicAfterLpar();
    case EQUAL:
    case DEF_NAME:
      return atomicAfterLpar();
    case NOT: {
      advance();
      formula_t* f = parseFormula();
      expect(RIGHTPAR);
      return negation(f);
    }
    case UNKNOWN: {
      advance();
      formula_t* g = new_formula(F_UNKNOWN);
      g->formula = parseFormula();
      expect(RIGHTPAR);
      return g;
    }
    case AND:
    case OR:
    case ONEOF: {
      // The kind is chosen from the keyword before advance replaces tok.
      formula_t* g = new_formula(tok == AND ? F_AND : tok == OR ? F_OR : F_ONEOF);
      advance();
      g->formula = parseFormulaList();
      expect(RIGHTPAR);
      return g;
    }
    case FORALL:
      return parseQuantified(F_FORALL, parseFormula);
    default:
      syntaxError();
  }
}

// Kept apart from formulaAfterLpar so that parseGoal can consume the parenthesis, look for "know"
// and still parse an ordinary formula from there.
formula_t* parseFormula() {
  if (tok != LEFTPAR) syntaxError();
  advance();
  return formulaAfterLpar();
}

formula_t* literalAfterLpar() {
  Level level;
  // One negation at most is allowed around the atom; (not (not p)) is a syntax error here, unlike
  // in formulas.
  if (tok == NOT) {
    advance();
    expect(LEFTPAR);
    if (!isAtomHead(tok)) syntaxError();
    formula_t* f = atomicAfterLpar();
    expect(RIGHTPAR);
    return negatedLiteral(f);
  }
  if (!isAtomHead(tok)) syntaxError();
  return atomicAfterLpar();
}

formula_t* parseLiteral() {
  if (tok != LEFTPAR) syntaxError();
  advance();
  return literalAfterLpar();
}

// when-effect: a literal or (and literals...); a list of literals, the
// (and ...) form newest first.
formula_t* parseWhenEffect() {
  if (tok != LEFTPAR) syntaxError();
  advance();
  // A single literal is wrapped in a list too, so the effect of a conditional effect is a list in
  // both cases.
  if (tok != AND) return cons(literalAfterLpar(), nullptr);
  Level level;
  advance();
  if (tok != LEFTPAR) syntaxError();
  formula_t* list = nullptr;
  while (tok == LEFTPAR) list = cons(parseLiteral(), list);
  expect(RIGHTPAR);
  return list;
}

// (when (or C1 ... Cn) E) becomes n conditional effects, C1 first, each with
// its own copy of E.
formula_t* makeWhen(formula_t* condition, formula_t* effect) {
  // Only a disjunction at the top of the condition is split here. Deeper ones are left for
  // normalizeConditions.
  if (condition->type != F_OR) {
    formula_t* w = new_formula(F_WHEN);
    w->formula = condition;
    w->effect = effect;
    return w;
  }
  formula_t* list = nullptr;
  // The disjuncts are stored newest first and cons prepends, so going through C2 and then C1
  // leaves C1 at the head.
  for (formula_t* c = condition->formula; c; c = c->next) {
    formula_t* w = new_formula(F_WHEN);
    w->formula = c->formula;
    w->effect = copyReplaceFormula(effect, nullptr);
    list = cons(w, list);
  }
  formula_t* g = new_formula(F_AND);
  g->formula = list;
  return g;
}

formula_t* parseEffect();

formula_t* effectAfterLpar() {
  Level level;
  switch (tok) {
    case NAME:
    case EQUAL:
    case DEF_NAME:
      return atomicAfterLpar();
    case NOT: {
      advance();
      expect(LEFTPAR);
      if (!isAtomHead(tok)) syntaxError();
      formula_t* f = atomicAfterLpar();
      expect(RIGHTPAR);
      return negatedLiteral(f);
    }
    case SET: {
      advance();
      formula_t* g = new_formula(F_SET);
      g->literal = parseLiteral();
      g->formula = parseFormula();
      expect(RIGHTPAR);
      return g;
    }
    case AND: {
      advance();
      // At least one member is required, so (and) is not accepted as an effect.
      if (tok != LEFTPAR) syntaxError();
      formula_t* list = nullptr;
      while (tok == LEFTPAR) list = cons(parseEffect(), list);
      expect(RIGHTPAR);
      formula_t* g = new_formula(F_AND);
      g->formula = list;
      return g;
    }
    case FORALL:
      return parseQuantified(F_FORALL_EFFECT, parseEffect);
    case WHEN: {
      advance();
      formula_t* condition = parseFormula();
      // The body of a conditional effect is limited to literals, so conditional and quantified
      // effects cannot be nested inside it.
      formula_t* effect = parseWhenEffect();
      expect(RIGHTPAR);
      return makeWhen(condition, effect);
    }
    default:
      syntaxError();
  }
}

formula_t* parseEffect() {
  if (tok != LEFTPAR) syntaxError();
  advance();
  return effectAfterLpar();
}

// effects: one effect, or alternatives "(" effect ")" / "()"; source order.
void parseEffects(std::vector<formula_t*>& alternatives) {
  if (tok != LEFTPAR) syntaxError();
  advance();
  // The token after the first parenthesis decides the form: "(p ?x)" is a single effect, while
  // "((p ?x))" and "()" start a list of alternatives.
  if (tok != LEFTPAR && tok != RIGHTPAR) {
    alternatives.push_back(effectAfterLpar());
    return;
  }
  for (;;) {
    if (tok == RIGHTPAR) {
      advance();
      alternatives.push_back(new_formula(F_EMPTY));
    } else {
      // The parenthesis around the alternative is an open level of its own, on top of those of the
      // effect inside.
      Level level;
      alternatives.push_back(parseEffect());
      expect(RIGHTPAR);
    }
    if (tok != LEFTPAR) return;
    advance();
    // Further alternatives must have the same form, so "((p)) (q)" is a syntax error.
    if (tok != LEFTPAR && tok != RIGHTPAR) syntaxError();
  }
}

// One keyword section of an action. kind is the keyword's token and decides which of the other
// fields is filled.
struct Section {
  int kind = 0;
  idList_t* vars = nullptr;
  formula_t* formula = nullptr;
  std::vector<formula_t*> alternatives;
};

void buildSchema(std::string name, std::vector<Section>& sections) {
  // Checked before anything is built, because both kinds feed the same effect list and a schema
  // has a single is_observation flag.
  bool has_effect = false;
  bool has_observe = false;
  for (const Section& sec : sections) {
    has_effect |= sec.kind == EFFECT;
    has_observe |= sec.kind == OBSERVE;
  }
  if (has_effect && has_observe) {
    input_messages() << "ERROR: schema " << name << " has both :effect and :observe\n";
    end_run(ExitStatus::usage);
  }
  schema_t* s = new_schema();
  s->name = std::move(name);
  // Sections apply newest first, so the first one written wins.
  for (size_t i = sections.size(); i-- > 0;) {
    Section& sec = sections[i];
    switch (sec.kind) {
      case PARAMETERS:
        s->vars = sec.vars;
        break;
      case PRECONDITION:
        s->prec = sec.formula;
        break;
      default:
        s->is_observation = sec.kind == OBSERVE;
        if (s->is_observation) observation_detected = true;
        // Alternatives of several effect sections add up instead of replacing each other. Both
        // loops run backwards and prepend, so sections with a, b and then c give the list a, b, c.
        for (size_t j = sec.alternatives.size(); j-- > 0;) {
          formula_t* cell = new_formula(F_LIST);
          cell->next = s->effect;
          s->effect = cell;
          setEffectAlternative(cell, sec.alternatives[j]);
        }
        break;
    }
  }
  // A schema without an effect section gets one empty alternative, so the effect list has at least
  // one cell.
  if (!s->effect) s->effect = cons(new_formula(F_EMPTY), nullptr);
  // Names are resolved after all sections are in place, since the parameters may be written after
  // the formulas that use them. The context is cleared again so that it does not carry over to
  // macro bodies.
  resolution_context = "schema " + s->name;
  idMatchArgsVars(s->prec, s->vars);
  idMatchArgsVars(s->effect, s->vars);
  resolution_context.clear();
  s->next = schemas;
  schemas = s;
  // Grounding stops a run with more schemas than the table holds.
  if (_low_schemaTable.size() < static_cast<size_t>(SCHEMA_TABLE_SIZE)) _low_schemaTable.push_back(s);
  // Counted even when the table is full, so the number can exceed the table's size.
  ++_low_numberSchema;
}

void parseAction() {
  const int line = lineno;
  advance();
  std::string name = expectName();
  std::vector<Section> sections;
  for (;;) {
    Section sec;
    sec.kind = tok;
    if (tok == PARAMETERS) {
      advance();
      expect(LEFTPAR);
      sec.vars = parseVariables();
      expect(RIGHTPAR);
    } else if (tok == PRECONDITION) {
      advance();
      sec.formula = parseFormula();
    } else if (tok == EFFECT || tok == OBSERVE) {
      advance();
      parseEffects(sec.alternatives);
    } else {
      // A token that starts no section ends the loop; the caller then requires the closing
      // parenthesis.
      break;
    }
    sections.push_back(std::move(sec));
  }
  buildSchema(std::move(name), sections);
  // buildSchema has just put the new schema at the head of schemas.
  noteSchema(schemas, line);
}

void parseMacro() {
  advance();
  std::string name = expectName();
  idList_t* vars = nullptr;
  formula_t* formula = nullptr;
  bool have_vars = false;
  bool have_formula = false;
  // deepest is lowered to the current level so that it measures this macro alone, then raised
  // again to the larger of both values. A formula (and (not (p))) opens three levels and is stored
  // with depth 3.
  const int outer_deepest = deepest;
  deepest = nesting;
  for (;;) {
    if (tok == PARAMETERS) {
      advance();
      expect(LEFTPAR);
      idList_t* v = parseVariables();
      expect(RIGHTPAR);
      // The first parameter list and the first formula count; repeated ones are parsed and
      // dropped.
      if (!have_vars) vars = v;
      have_vars = true;
    } else if (tok == FORMULA) {
      advance();
      formula_t* f = parseFormula();
      if (!have_formula) formula = f;
      have_formula = true;
    } else {
      break;
    }
  }
  formula_t* m = new_formula(F_MACRO);
  m->vars = vars;
  m->formula = formula;
  macro_depth[m] = deepest - nesting;
  deepest = std::max(outer_deepest, deepest);
  resolution_context.clear();
  idMatchArgsVars(formula, vars);
  // Entered after the formula has been read, so the formula cannot expand the macro being defined.
  // A later definition of the same name affects only later uses, because earlier ones are already
  // expanded.
  defined[name] = m;
}

void parseStructure() {
  if (tok == ACTION)
    parseAction();
  else if (tok == DEFINED)
    parseMacro();
  else
    syntaxError();
}

void parseDefinition() {
  switch (tok) {
    case REQUIREMENTS:
      advance();
      parseKeys();
      return;
    case TYPES:
      advance();
      parseNameList(true);
      return;
    case CONSTANTS:
      advance();
      parseNameList(false);
      return;
    case PREDICATES:
      advance();
      if (tok != LEFTPAR) syntaxError();
      while (tok == LEFTPAR) {
        advance();
        // "=" may be declared as a predicate like any other name.
        if (tok != NAME && tok != EQUAL) syntaxError();
        const int line = lineno;
        std::string name = tok == EQUAL ? std::string("=") : std::move(yylval.ident);
        advance();
        idList_t* args = parseVariables();
        if (tok != RIGHTPAR) syntaxError();
        declarePredicate(std::move(name), args, line);
        advance();
      }
      return;
    default:
      syntaxError();
  }
}

// Names in the initial situation and the goal, resolved again whenever new
// declarations may have arrived.
void resolveProblemFormulas() {
  resolution_context = "the initial situation";
  // No variables are passed, so any variable in these formulas has to be bound by a quantifier
  // inside them.
  idMatchArgsVars(initialSituation, nullptr);
  resolution_context = "the goal";
  idMatchArgsVars(goalSituation, nullptr);
  resolution_context.clear();
}

void domainDefinition(int line) {
  advance();
  _low_domainName = expectName();
  noteDefinition(false, _low_domainName, line);
  expect(RIGHTPAR);
  expect(LEFTPAR);
  // At least one definition section is required before the first action or macro.
  if (!isDefinitionKeyword(tok)) syntaxError();
  while (isDefinitionKeyword(tok)) {
    parseDefinition();
    expect(RIGHTPAR);
    // Reads the parenthesis of the next section, or of the first action or macro. That is why
    // parseStructure is called after the loop without another expect.
    expect(LEFTPAR);
  }
  // A problem may have been read before this domain, so its formulas get another pass now that new
  // predicates and constants are known.
  resolveProblemFormulas();
  parseStructure();
  expect(RIGHTPAR);
  while (tok == LEFTPAR) {
    advance();
    parseStructure();
    expect(RIGHTPAR);
  }
  if (tok != RIGHTPAR) syntaxError();
  // The maximum covers every schema in the list, including those of earlier definitions. It has to
  // be set before generateNames, as the variable tables have maxParameters + 1 entries per schema.
  int most = 0;
  for (schema_t* s = schemas; s; s = s->next) {
    int count = 0;
    for (idList_t* v = s->vars; v; v = v->next) ++count;
    most = std::max(most, count);
  }
  maxParameters = most;
  generateNames();
  advance();
}

formula_t* parseGoal() {
  if (tok == CERTAINTY) {
    advance();
    return new_formula(F_CERTAINTY);
  }
  // Nothing is consumed here. "(:goal)" gives an empty goal, and any other token fails at the
  // closing parenthesis the caller expects.
  if (tok != LEFTPAR) return new_formula(F_EMPTY);
  advance();
  // "know" is recognized only directly under the goal; inside a formula it is a syntax error.
  if (tok != KNOW) return formulaAfterLpar();
  Level level;
  advance();
  formula_t* g = new_formula(F_KNOW);
  g->formula = parseFormulaList();
  expect(RIGHTPAR);
  return g;
}

void problemDefinition(int line) {
  advance();
  _low_problemName = expectName();
  noteDefinition(true, _low_problemName, line);
  expect(RIGHTPAR);
  // Sections may come in any order and may repeat; a later initial situation or goal replaces the
  // earlier one.
  while (tok != RIGHTPAR) {
    expect(LEFTPAR);
    switch (tok) {
      case REQUIREMENTS:
        advance();
        parseKeys();
        break;
      case SITUATION:
        advance();
        expectName();
        break;
      case STRUCTURAL:
        advance();
        structural = parseFormula();
        break;
      case INIT:
        noteInit(lineno);
        advance();
        // At least one formula is required, so an empty "(:init)" is a syntax error.
        initialSituation = parseFormulaList();
        break;
      case GOAL:
        noteGoal(lineno);
        advance();
        goalSituation = parseGoal();
        break;
      case TWODOTS:
        advance();
        expect(DOMAIN);
        noteDomainReference(expectName());
        break;
      case OBJECTS:
        advance();
        parseNameList(false);
        break;
      default:
        syntaxError();
    }
    expect(RIGHTPAR);
  }
  // Done after the last section, so a goal written ahead of the objects section is still resolved
  // against all objects.
  resolveProblemFormulas();
  generateNames();
  advance();
}

}  // namespace

int yyparse() {
  // An aborted parse can leave these counters off, so each call starts them afresh. The parse tree
  // tables are not cleared, which lets a problem file build on the domain file read before it.
  nesting = 0;
  deepest = 0;
  try {
    advance();
    while (tok != END_OF_INPUT) {
      const int line = lineno;
      expect(LEFTPAR);
      expect(DEFINE);
      expect(LEFTPAR);
      if (tok == DOMAIN)
        domainDefinition(line);
      else if (tok == PROBLEM)
        problemDefinition(line);
      else
        syntaxError();
    }
    return 0;
  } catch (const ParseAbort& abort) {
    // The rest of this file is abandoned.
    scanner_discard();
    // Declarations made before the error stay in the tables, so later expansion has to be told not
    // to work on them.
    noteParseFailure();
    nesting = 0;
    resolution_context.clear();
    return abort.status;
  }
}

void yyerror(const std::string& message) {
  // lineno is the scanner's position at the lookahead token, which can be past the line where the
  // faulty construct began.
  input_messages() << _low_yyfile << ":" << lineno << ": " << message << "\n";
}

void checkRequirement(int token) {
  switch (token) {
    case EQUALITY: {
      _low_requirements |= 1;
      // The equality requirement declares "=" as a predicate with its own number and the equal
      // flag set. If "=" was already declared, the new entry replaces it, and name resolution is
      // told so.
      formula_t* f = new_formula(F_ATOMIC);
      f->atomic.id = ++_low_numberPredicates;
      f->atomic.equal = 1;
      f->atomic.name.assign(1, '=');
      formula_t*& entry = predicates[f->atomic.name];
      if (entry) notePredicateReplaced();
      entry = f;
      return;
    }
    case TYPING:
      _low_requirements |= 2;
      return;
    case STRIPS:
      _low_requirements |= 3;
      return;
    case CONDITIONAL_EFFECTS:
      _low_requirements |= 4;
      return;
    case NEGATIVE_PRECONDITIONS:
      _low_requirements |= 5;
      return;
    // Accepted; the formulas they allow are translated wherever they occur.
    case DISJUNCTIVE_PRECONDITIONS:
    case EXISTENTIAL_PRECONDITIONS:
    case UNIVERSAL_PRECONDITIONS:
    case QUANTIFIED_PRECONDITIONS:
      return;
    default:
      // An unknown requirement is reported, but the parse goes on.
      input_messages() << "parser(checkRequirement): not supported requirement " << token << "\n";
      return;
  }
}

void resetFrontEnd() {
  // Clears the tables that refer to each other together: macro_depth is keyed by the macro nodes
  // in defined, so it must not outlive that table. The nodes themselves are not freed here.
  resetParseTree();
  resetNames();
  forgetEffectLists();
  scanner_discard();
  macro_depth.clear();
  resetInputChecks();
}

// Assigns into the existing object, so the references tok, nesting, deepest and macro_depth stay
// bound to it.
void reset_parser_state() { state = ParserState{}; }
