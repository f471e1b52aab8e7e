// The key index of lists: counts kept through additions and removals, against a plain map.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "interpreter/script_list.h"

namespace interpreter {
namespace {

TEST(KeyCountsTest, MatchesAPlainMapThroughAddsAndRemoves) {
  std::mt19937 random(77);
  // Few keys and many operations: the table grows, wraps round and closes its gaps.
  for (int pool : {3, 40, 3000}) {
    KeyCounts counts;
    std::map<std::string, int> expected;
    std::uniform_int_distribution<int> pick(0, pool - 1);
    for (int step = 0; step < 20000; ++step) {
      std::string key = std::to_string(pick(random));
      if (random() % 3 == 0) {
        counts.Remove(key);
        if (expected.count(key) != 0 && --expected[key] == 0) expected.erase(key);
      } else {
        counts.Add(key);
        ++expected[key];
      }
      if (step % 97 == 0) {
        for (int k = 0; k < pool; ++k) {
          std::string probe = std::to_string(k);
          ASSERT_EQ(counts.Contains(probe), expected.count(probe) != 0)
              << "pool " << pool << " step " << step << " key " << probe;
        }
      }
    }
  }
}

}  // namespace
}  // namespace interpreter
