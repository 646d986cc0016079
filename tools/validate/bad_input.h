// Input the checker cannot take: an unreadable file, a plan or policy that
// names nothing in the problem, a problem the front end refuses. The main
// function reports it on standard error, after the program's name, and ends
// with status 2.
#pragma once
#include <iostream>
#include <stdexcept>
#include <string>

class BadInput : public std::runtime_error {
 public:
  // `message` names the file first: "plan.txt: line 3: ...".
  explicit BadInput(const std::string& message) : std::runtime_error(message) {}
};

// The status `run` returns, or 2 after reporting the BadInput it threw as
// "program: message" on standard error.
template <class Run>
int status_or_bad_input(const char* program, Run&& run) {
  try {
    return run();
  } catch (const BadInput& e) {
    std::cout.flush();
    std::cerr << program << ": " << e.what() << std::endl;
    return 2;
  }
}
