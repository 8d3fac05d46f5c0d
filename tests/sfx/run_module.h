#pragma once
// Runs a self-extracting archive as its user would: a program, in a folder, with
// stdin given (so that no question has a terminal).

#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob::test {

struct ModuleRun {
  int ExitCode = -1;
  std::string Out;  // stdout
  std::string Err;  // stderr
};

ModuleRun RunProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& arguments, const std::string& input = "");

// Every file below folder by its relative path, with its bytes.
std::map<std::string, std::string> TreeOf(const std::string& folder);

}  // namespace qob::test
