// The helper of table tests: one check run over every case of a table, each failure
// naming the case it came from.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>

namespace testing_support {

// Runs check on each case in order.  Every failure the check reports carries the case's
// number in the table (from 1) and its label: a member such as &Case::text, or any
// function of the case.  A failed ASSERT ends only its own case.
//
//   ForEachCase(cases, &Case::text, [](const Case& c) { EXPECT_EQ(Parse(c.text), c.value); });
template <typename Cases, typename Label, typename Check>
void ForEachCase(const Cases& cases, Label label, Check check) {
  size_t number = 0;
  for (const auto& item : cases) {
    ++number;
    SCOPED_TRACE(::testing::Message() << "case " << number << " of " << std::size(cases) << ": "
                                      << ::testing::PrintToString(std::invoke(label, item)));
    check(item);
  }
}

}  // namespace testing_support
