/*
 * Tests how the settings file path and the state folder follow the XDG variables while HOME is
 * fixed. EnvironmentOverride sets or clears one variable and puts the previous value back in its
 * destructor, so nested overrides unwind in reverse order.
 */
#include "core/settings/xdg_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/settings/settings_store.h"

namespace qob {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvironmentOverride {
public:
  // Name keeps the caller's pointer, so it must outlive the override; string literals do. The old
  // value is copied because setenv may invalidate the pointer that getenv returned.
  EnvironmentOverride(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name)) Previous = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvironmentOverride() {
    if (Previous)
      setenv(Name, Previous->c_str(), 1);
    else
      unsetenv(Name);
  }

private:
  const char* Name;
  std::optional<std::string> Previous;
};

TEST(XdgFoldersTest, SettingsUnderConfigHome) {
  EnvironmentOverride home("HOME", "/home/u");
  struct Case {
    const char* configHome;
    const char* expected;
  };
  // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME/.config.
  const Case cases[] = {
      {"/cfg", "/cfg/ambrix/ambrix.ini"},
      {nullptr, "/home/u/.config/ambrix/ambrix.ini"},
      {"", "/home/u/.config/ambrix/ambrix.ini"},
      {"relative/cfg", "/home/u/.config/ambrix/ambrix.ini"},  // would depend on the current folder
  };
  for (const Case& c : cases) {
    // Destroyed at the end of each iteration, so every case starts from the variable's earlier
    // state.
    EnvironmentOverride config("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(SettingsStore::DefaultPath(), c.expected) << (c.configHome ? c.configHome : "(unset)");
  }
}

TEST(XdgFoldersTest, StateHomeForTheLog) {
  EnvironmentOverride home("HOME", "/home/u");
  {
    EnvironmentOverride state("XDG_STATE_HOME", "/st");
    EXPECT_EQ(StateHome(), "/st");
  }
  EnvironmentOverride state("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(StateHome(), "/home/u/.local/state");
}

}  // namespace
}  // namespace qob
