#pragma once
// List files: text files that name one file (or exclusion mask) per line, given on the
// command line as "@list" or "-x@list".

#include <optional>
#include <string>
#include <vector>

namespace qob {

struct ListFileLines {
  std::vector<std::string> Lines;
  int Error = 0;  // errno when the file could not be opened or read whole; 0 otherwise
  bool Read() const { return Error == 0; }
};

// The non-empty lines of the file, each without its trailing blanks, tabs, carriage
// return and line feed (so files written on Windows read the same). Lines keep every
// other byte: their length is for the caller to judge.
ListFileLines ReadNameListFile(const std::string& path);

}  // namespace qob
