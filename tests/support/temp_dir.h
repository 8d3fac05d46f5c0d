#pragma once
// A fresh folder under the system temporary folder for one test, removed with
// everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace qob::test {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return Root; }
  // The full path of a name inside the folder.
  std::string operator/(std::string_view name) const { return (Root / name).string(); }

  // Writes a file (creating its folders) and returns its full path.
  std::string Write(std::string_view name, std::string_view content) const;
  // Reads a whole file; an empty string when it cannot be read.
  static std::string Read(const std::string& path);

private:
  std::filesystem::path Root;
};

}  // namespace qob::test
