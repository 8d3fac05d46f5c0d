#include "tests/gui/command/gui_test_main.h"

#include <QApplication>
#include <QTest>

namespace ambrix::test {

std::vector<TestFactory>& TestClasses() {
  static std::vector<TestFactory> classes;
  return classes;
}

}  // namespace ambrix::test

namespace {

// Whether the class has every test function named on the command line (names without
// a leading "-" and not following an option that takes a value are test functions).
bool HasNamedFunctions(const QObject& tests, int argc, char** argv) {
  for (int at = 1; at < argc; ++at) {
    const QByteArray word = argv[at];
    if (word.startsWith('-')) {
      if (word == "-o" || word == "-maxwarnings" || word == "-eventdelay" || word == "-keydelay" ||
          word == "-mousedelay" || word == "-platform")
        ++at;
      continue;
    }
    const QByteArray function = word.left(word.indexOf(':'));
    if (tests.metaObject()->indexOfMethod(function + "()") < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  for (const ambrix::test::TestFactory& make : ambrix::test::TestClasses()) {
    std::unique_ptr<QObject> tests = make();
    if (HasNamedFunctions(*tests, argc, argv)) failed += QTest::qExec(tests.get(), argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
