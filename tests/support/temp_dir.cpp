/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp and removes it
 * recursively on destruction. Write and Read move whole files as raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qob::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qobtest_XXXXXX").string();
  // mkdtemp rewrites the X's in place, so pattern then holds the name of the folder it made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a test folder");
  Root = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights on the root are added back before removal, and errors are ignored so the
  // destructor cannot throw.
  std::filesystem::permissions(Root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(Root, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  std::filesystem::path path = Root / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return path.string();
}

std::string TempDir::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace qob::test
