#include "zelvok/search/found_key.h"

#include "zelvok/search/share.h"
#include "zelvok/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zelvok::search {
namespace {
found_key key_of(const char* line, int score, int offset, const char* plain)
{
    return {*parse(line), score, offset, plain};
}

TEST(BestKeys, KeepsTheBestOfEachDeciphermentInAnyOrder)
{
    // clang-format off
    const std::vector<found_key> offers = {
        key_of("b Beta I II III 01 01 01 01 AAAA", 50, no_offset, "ABC"),
        key_of("b Beta I II III 01 01 01 01 AAAB", 70, no_offset, "ABC"),  // same letters, better
        key_of("b Beta I II III 01 01 01 01 AAAC", 70, 3,         "ABC"),  // another offset
        key_of("b Beta I II III 01 01 01 01 AAAD", 60, no_offset, "XYZ"),
        key_of("b Beta I II III 01 01 01 01 AAAE", 60, no_offset, "QRS"),  // ties: smaller line
        key_of("b Beta I II III 01 01 01 01 AAAF", 10, no_offset, "LOW"),
    };
    // clang-format on
    const std::vector<std::string> expected = {
        "b Beta I II III 01 01 01 01 AAAB", "b Beta I II III 01 01 01 01 AAAC",
        "b Beta I II III 01 01 01 01 AAAD", "b Beta I II III 01 01 01 01 AAAE"};
    std::mt19937 random(7);
    std::vector<found_key> order = offers;
    for (int round = 0; round < 50; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        best_keys best(4);
        for (const found_key& k : order)
            best.offer(k);
        std::vector<std::string> got;
        for (const found_key& k : best.keys())
            got.push_back(format(k.key));
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(Share, SharesCoverTheUnitsOnceInOrder)
{
    for (std::uint64_t units : {0ull, 1ull, 5ull, 26ull, 34944ull, 1ull << 40})
        for (std::uint64_t parts : {1ull, 2ull, 3ull, 7ull, 26ull, 1000ull}) {
            std::uint64_t end = 0;
            for (std::uint64_t k = 1; k <= parts; ++k) {
                auto [first, last] = share_of(units, k, parts);
                EXPECT_EQ(first, end) << units << " " << k << "/" << parts;
                EXPECT_LE(last - first, units / parts + 1);
                end = last;
            }
            EXPECT_EQ(end, units) << units << " " << parts;
        }
}
}  // namespace
}  // namespace zelvok::search
