#pragma once
// One Qt Test program runs every test class of this folder: each class registers itself,
// and main runs them in turn in one application.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace ambrix::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& TestClasses();

struct Registration {
  explicit Registration(TestFactory factory) { TestClasses().push_back(std::move(factory)); }
};

}  // namespace ambrix::test

#define REGISTER_GUI_TEST(Class) \
  static const ambrix::test::Registration Class##Registration([] { return std::make_unique<Class>(); });
