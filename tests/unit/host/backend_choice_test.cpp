// The comma-list backend chooser and the desktop display the environment names.
#include "host/system/backend_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/system/desktop_display.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace host::system {
namespace {

struct Named {
  std::string name;
};

// Empty entries in the list are skipped and names are tried left to right until one starts. For
// "a,,c,d", "a" and "c" return null, the empty entry is never tried, and "d" starts, so tried is
// {a, c, d} and failed joins the refusals as "a, c".
TEST(BackendChoiceTest, FirstThatStartsWins) {
  struct Case {
    const char* list;
    const char* chosen;  // empty: none started
    const char* failed;
    std::vector<std::string> tried;
  };
  // Backends "a" and "c" cannot start; "b" and "d" can; anything else is unknown.
  const Case cases[] = {
      {"b", "b", "", {"b"}},
      {"a,b,d", "b", "a", {"a", "b"}},
      {"a,,c,d", "d", "a, c", {"a", "c", "d"}},
      {",b", "b", "", {"b"}},
      {"x,a", "", "x, a", {"x", "a"}},
      {"", "", "", {}},
      {",,", "", "", {}},
  };
  testing_support::ForEachCase(cases, &Case::list, [&](const Case& c) {
    std::vector<std::string> tried;
    // The factory records every name it is asked for and builds a backend only for "b" or "d",
    // returning null for anything else.
    auto choice = ChooseBackend<Named>(c.list, [&](std::string_view name) {
      tried.emplace_back(name);
      return name == "b" || name == "d" ? std::make_unique<Named>(Named{std::string(name)})
                                        : nullptr;
    });
    // No backend started is compared as an empty name.
    EXPECT_EQ(choice.backend ? choice.backend->name : "", c.chosen);
    EXPECT_EQ(choice.failed, c.failed);
    EXPECT_EQ(tried, c.tried);
  });
}

TEST(BackendChoiceTest, DesktopDisplayFromTheEnvironment) {
  struct Case {
    const char* x11;
    const char* wayland;
    bool any;
    // Both variables set, or neither, gives no single driver.
    const char* onlyDriver;  // null: both or neither
  };
  const Case cases[] = {
      {"", "", false, nullptr},
      {":0", "", true, "x11"},
      {"", "wayland-0", true, "wayland"},
      {":0", "wayland-0", true, nullptr},
  };
  testing_support::ForEachCase(
      cases, [](const Case& c) { return std::pair(c.x11, c.wayland); },
      [&](const Case& c) {
        // An empty value here stands for no display of that kind.
        testing_support::ScopedEnv x11("DISPLAY", c.x11);
        testing_support::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        DesktopDisplay display = FindDesktopDisplay();
        EXPECT_EQ(display.Any(), c.any);
        EXPECT_STREQ(display.OnlyDriver(), c.onlyDriver);
      });
}

}  // namespace
}  // namespace host::system
