#pragma once
// A stop of the running operation. It unwinds every scope up to the command adapter or
// front end that started the operation; open files close on the way and outputs that
// were created and not finished are deleted by their owners.

#include <exception>

namespace qob {

class OperationStopped : public std::exception {
public:
  explicit OperationStopped(int exitCode) : Code(exitCode) {}
  int ExitCode() const { return Code; }
  const char* what() const noexcept override { return "operation stopped"; }

private:
  int Code;
};

}  // namespace qob
