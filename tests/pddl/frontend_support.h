// Helpers for the front-end tests: parse texts or files in this process or in
// a child process (for inputs that end the run).
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "pddl/names.h"
#include "pddl/parse_tree.h"
#include "pddl/parser.h"
#include "pddl/scanner.h"
#include "support/run_end.h"
#include "support/run_kovrin.h"

namespace frontend_test {

// Parses one text as the file `name`, after the tables of earlier tests are
// emptied when `fresh` is set. Returns yyparse's result.
inline int parse_text(const std::string& text, bool fresh = true, const std::string& name = "t.pddl") {
  if (fresh) resetFrontEnd();
  lineno = 1;
  _low_yyfile = name;
  scanner_set_input(text);
  return yyparse();
}

// parse_text with what it printed on standard output.
struct Captured {
  int status;
  std::string out;
};
inline Captured parse_text_captured(const std::string& text, bool fresh = true,
                                   const std::string& name = "t.pddl") {
  testing::internal::CaptureStdout();
  int status = parse_text(text, fresh, name);
  std::cout.flush();
  return {status, testing::internal::GetCapturedStdout()};
}

// What a child process did: its exit status and standard output.
struct ChildRun {
  int status = -1;
  std::string out;
};

// Runs `body` in a child process with standard output sent to a file;
// the child ends with status 0 when `body` returns, with the status of the
// run's end when it ends the run.
template <class F>
ChildRun in_child(F body) {
  std::string path = temp_file("", ".out");
  std::cout.flush();
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    dup2(fd, 1);
    close(fd);
    as_process(body);
    end_process(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = read_file(path);
  return run;
}

// Reads `files` in order the way the driver does (each file made standard
// input in turn), then resolves the deferred names and expands the effects.
// Returns the sum of the parser results. To be called in a child process.
inline int parse_files_like_driver(const std::vector<std::string>& files) {
  resetFrontEnd();
  int sum = 0;
  for (const std::string& file : files) {
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) {
      perror("ERROR: parsing files");
      end_run(ExitStatus::cannot_open);
    }
    dup2(fd, 0);
    close(fd);
    lineno = 1;
    _low_yyfile = file;
    sum += yyparse();
    std::cout << "Parsed: " << file << "\n";
  }
  rescue_later();
  expandSchemaEffects();
  return sum;
}

// A compact text of a formula tree: atoms as NAME(args) with "-" when
// negated, lists as [a, b], and the other kinds by their keyword.
inline std::string show(const formula_t* f) {
  if (!f) return "null";
  std::string out;
  auto list = [&](const formula_t* l) {
    std::string s = "[";
    for (const formula_t* c = l; c; c = c->next) {
      if (c != l) s += ", ";
      if (c->type == F_LIST) {
        s += show(c->formula);
      } else {
        s += '<';
        s += show(c);
        s += '>';
      }
      if (c->type != F_LIST) break;
    }
    return s + "]";
  };
  auto vars = [](const idList_t* v) {
    std::string s = "(";
    for (; v; v = v->next) s += v->name + (v->next ? " " : "");
    return s + ")";
  };
  switch (f->type) {
    case F_ATOMIC: {
      out = (f->atomic.neg ? "-" : "") + f->atomic.name + "(";
      for (const idList_t* a = f->atomic.args; a; a = a->next) out += a->name + (a->next ? "," : "");
      return out + ")";
    }
    case F_AND: return "and" + list(f->formula);
    case F_OR: return "or" + list(f->formula);
    case F_NOT: return "not{" + show(f->formula) + "}";
    case F_FORALL: return "forall" + vars(f->vars) + "{" + show(f->formula) + "}";
    case F_FORALL_EFFECT: return "forall-e" + vars(f->vars) + "{" + show(f->formula) + "}";
    case F_LIST: return list(f);
    case F_EMPTY: return "()";
    case F_CERTAINTY: return "certainty";
    case F_SET: return "set{" + show(f->literal) + "; " + show(f->formula) + "}";
    case F_WHEN: return "when{" + show(f->formula) + " => " + show(f->effect) + "}";
    case F_KNOW: return "know" + list(f->formula);
    case F_UNKNOWN: return "unknown{" + show(f->formula) + "}";
    case F_ONEOF: return "oneof" + list(f->formula);
    default: return "kind" + std::to_string(f->type);
  }
}

// The schema of that name, or null.
inline schema_t* find_schema(const std::string& name) {
  for (schema_t* s = schemas; s; s = s->next)
    if (strcasecmp(s->name.c_str(), name.c_str()) == 0) return s;
  return nullptr;
}

// A small domain text around the given actions.
inline std::string domain_text(const std::string& actions,
                               const std::string& head = "(:requirements :strips :conditional-effects)"
                                                         " (:predicates (a) (b) (c) (p ?x) (q ?x) (r ?x ?y))") {
  return "(define (domain d) " + head + "\n" + actions + ")\n";
}

}  // namespace frontend_test
