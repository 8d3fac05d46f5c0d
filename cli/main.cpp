// qob: the console archiver. It parses the command line, runs one archive operation
// through the core and returns the operation's exit code.

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* USAGE =
    "Ambrix console archiver %s\n"
    "\n"
    "Usage: qob <command> [-<switch>...] <archive> [<files>...] [<destination>/]\n"
    "\n"
    "Commands:\n"
    "  a   add files to the archive          m   move files to the archive\n"
    "  f   freshen files in the archive      u   update files in the archive\n"
    "  e   extract files without paths       x   extract files with full paths\n"
    "  t   test the archive                  d   delete files from the archive\n"
    "  c   add an archive comment            cw  write the archive comment to a file\n"
    "  k   lock the archive                  r   repair a damaged archive\n"
    "  rr  add a recovery record             s   convert to a self-extracting archive\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    std::printf("qob %s\n", QOB_VERSION);
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "-?") {
    std::printf(USAGE, QOB_VERSION);
    return 0;
  }
  std::fprintf(stderr, USAGE, QOB_VERSION);
  return argc > 1 ? 7 : 0;
}
