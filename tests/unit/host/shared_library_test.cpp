// Functions bound at run time from real libraries: a list binds whole, or names the first
// function its library lacks; a facility whose library lacks one of its functions stays
// unavailable.
#include "host/system/shared_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/tls/tls.h"
#include "support/cases.h"

namespace host::system {
namespace {

using testing_support::ForEachCase;

TEST(SharedLibrary, BindsAListOrNamesTheFirstFunctionMissing) {
  struct Case {
    std::string label;
    const char* library;
    std::vector<const char*> names;
    const char* missing;  // null: every function found
  };
  const Case cases[] = {
      {"every function found", "libm.so.6", {"cos", "sqrt"}, nullptr},
      {"a name the library lacks",
       "libm.so.6",
       {"cos", "orvalo_no_such_function", "sqrt"},
       "orvalo_no_such_function"},
      {"the library lacks the first name",
       "libm.so.6",
       {"orvalo_no_such_function"},
       "orvalo_no_such_function"},
      {"no such library", "libnot-there-orvalo.so", {"cos", "sqrt"}, "cos"},
  };
  ForEachCase(cases, &Case::label, [](const Case& c) {
    void* library = OpenSharedLibrary({"libnot-there-orvalo-either.so", c.library});
    EXPECT_EQ(library == nullptr, std::string(c.library) == "libnot-there-orvalo.so");
    using MathFunction = double (*)(double);
    std::vector<MathFunction> bound(c.names.size(), nullptr);
    SymbolBinder binder(library);
    for (size_t i = 0; i < c.names.size(); ++i) binder.Bind(c.names[i], bound[i]);
    EXPECT_EQ(binder.Complete(), c.missing == nullptr);
    EXPECT_EQ(binder.Missing() == nullptr ? std::string("(none)") : std::string(binder.Missing()),
              c.missing == nullptr ? std::string("(none)") : std::string(c.missing));
    // Every function before the missing one is bound and callable; none from it on.
    bool reachedMissing = false;
    for (size_t i = 0; i < c.names.size(); ++i) {
      SCOPED_TRACE(c.names[i]);
      if (c.missing != nullptr && std::string(c.names[i]) == c.missing) reachedMissing = true;
      if (reachedMissing) {
        EXPECT_EQ(bound[i], nullptr);
        continue;
      }
      ASSERT_NE(bound[i], nullptr);
      EXPECT_EQ(bound[i](std::string(c.names[i]) == "cos" ? 0.0 : 4.0),
                std::string(c.names[i]) == "cos" ? 1.0 : 2.0);
    }
    CloseSharedLibrary(library);
  });
}

// The TLS facility binds libssl's functions from the first library of a pair and
// libcrypto's from the second: a real library in the wrong place lacks them.
TEST(SharedLibrary, TlsIsUnavailableWhereALibraryLacksItsFunctions) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> names;
    bool loads;
  };
  const Case cases[] = {
      {"libcrypto as libssl", {{"libcrypto.so.3", "libcrypto.so.3"}}, false},
      {"no such libraries", {{"libnot-there-ssl.so", "libnot-there-crypto.so"}}, false},
      {"a wrong pair, then the real one",
       {{"libcrypto.so.3", "libcrypto.so.3"}, {"libssl.so.3", "libcrypto.so.3"}},
       true},
  };
  ForEachCase(cases, &Case::label, [](const Case& c) {
    host::tls::SetLibraryNamesForTests(c.names);
    EXPECT_EQ(host::tls::LibraryLoad(), c.loads);
  });
  host::tls::SetLibraryNamesForTests({});
}

}  // namespace
}  // namespace host::system
