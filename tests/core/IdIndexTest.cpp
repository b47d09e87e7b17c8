// The id index of the dispatch and the port shadows: every id finds the position it was
// given (the first of equal ids), and every other id finds nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "IdIndex.h"

namespace {

constexpr std::uint32_t kAbsent = IdIndex::kAbsent;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Case {
    std::string name;
    std::vector<std::int32_t> ids;
    std::vector<std::pair<std::int32_t, std::uint32_t>> lookups;  // id, expected position
};

class CoreIdIndexCases : public ::testing::TestWithParam<Case> {};

TEST_P(CoreIdIndexCases, FindsEachIdAtItsFirstPosition) {
    const Case& c = GetParam();
    const IdIndex index(c.ids);
    for (const auto& [id, position] : c.lookups) EXPECT_EQ(index.find(id), position) << "id " << id;
}

INSTANTIATE_TEST_SUITE_P(
    IdIndex, CoreIdIndexCases,
    ::testing::Values(
        Case{"Empty", {}, {{0, kAbsent}, {1, kAbsent}, {-1, kAbsent}, {kMin, kAbsent}, {kMax, kAbsent}}},
        Case{"SingleId", {24040}, {{24040, 0}, {0, kAbsent}, {24041, kAbsent}, {-24040, kAbsent}}},
        Case{"MissingIds",
             {10, 20, 30},
             {{10, 0}, {20, 1}, {30, 2}, {0, kAbsent}, {15, kAbsent}, {31, kAbsent}}},
        Case{"DuplicatesKeepTheFirst",
             {5, 7, 5, 7, 9, 5},
             {{5, 0}, {7, 1}, {9, 4}, {6, kAbsent}}},
        Case{"NegativeAndLargeIds",
             {-1, kMin, kMax, 0, 2000000, -2130, 1000001},
             {{-1, 0}, {kMin, 1}, {kMax, 2}, {0, 3}, {2000000, 4}, {-2130, 5}, {1000001, 6},
              {1, kAbsent}, {kMin + 1, kAbsent}, {kMax - 1, kAbsent}, {-2, kAbsent}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A table filled to its limit: ids that share their low or high bits still land apart,
// probes wrap around the table's end, and absent ids between them stop at an empty slot.
TEST(CoreIdIndex, ManyCrowdedIdsAllFound) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < 512; ++i) ids.push_back(i << 20);        // equal low bits
    for (std::int32_t i = 0; i < 512; ++i) ids.push_back(-(i * 8) - 1);    // negative
    const IdIndex index(ids);
    for (std::size_t position = 0; position < ids.size(); ++position)
        ASSERT_EQ(index.find(ids[position]), position) << "id " << ids[position];
    for (std::int32_t i = 0; i < 512; ++i) {
        EXPECT_EQ(index.find((i << 20) + 1), kAbsent);
        EXPECT_EQ(index.find(-(i * 8) - 2), kAbsent);
    }
}

// An index assigned over another (as the port shadows build theirs) answers for its own
// ids only.
TEST(CoreIdIndex, AssignedIndexForgetsTheOldIds) {
    IdIndex index(std::vector<std::int32_t>{1, 2, 3});
    index = IdIndex(std::vector<std::int32_t>{7});
    EXPECT_EQ(index.find(7), 0u);
    EXPECT_EQ(index.find(1), kAbsent);
    EXPECT_EQ(index.find(3), kAbsent);
}

}  // namespace
