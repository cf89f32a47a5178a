/*
 * Checks the semantic version parser and the ordering of what it yields. Two tables drive the
 * parsing tests: accepted texts must give the expected fields and write back unchanged, and
 * refused texts must give an exact error message. The precedence tests turn texts into versions
 * through one helper and compare those, so they rely on the parsing that the tables check. Build
 * metadata takes part in equality and in writing back, but not in precedence.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "semver.h"

namespace quolvex {
namespace {

// Identifiers are held as text, so "001" in build metadata keeps its zeros. Since the test writes
// the version back and compares it with the input, a row needs a text that to_string reproduces
// exactly.
struct valid_case {
    const char* text;
    semantic_version expected;
};
// Names the case in test listings.
void PrintTo(const valid_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << '"' << c.text << '"';
}

class semver_valid : public testing::TestWithParam<valid_case> {};

TEST_P(semver_valid, parses_and_writes_back) {
    const auto& param = GetParam();
    auto parsed = parse_semantic_version(param.text);
    // Stops the test here on a refusal, as the lines below read a value that exists only on
    // success.
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed.value(), param.expected);
    EXPECT_EQ(parsed->to_string(), param.text);
}

// The first hyphen after the patch starts the pre-release and later ones belong to it:
// "1.2.3----RC-SNAPSHOT" gives "---RC-SNAPSHOT". 18446744073709551615 is 2^64-1, the largest major
// accepted, while a numeric pre-release identifier may be longer than 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    table, semver_valid,
    testing::Values(
        valid_case{"0.1.3", {0, 1, 3, {}, {}}}, valid_case{"0.0.0", {0, 0, 0, {}, {}}},
        valid_case{"10.20.30", {10, 20, 30, {}, {}}},
        valid_case{"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
        valid_case{"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
        valid_case{"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
        valid_case{"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
        valid_case{"1.0.0-0A.is.legal", {1, 0, 0, {"0A", "is", "legal"}, {}}},
        valid_case{"1.0.0-alpha+001", {1, 0, 0, {"alpha"}, {"001"}}},
        valid_case{"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        valid_case{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
        valid_case{"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
        valid_case{"1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
                   {1, 2, 3, {"---RC-SNAPSHOT", "12", "9", "1--", "12"}, {"788"}}},
        valid_case{"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
        valid_case{"1.0.0-99999999999999999999999", {1, 0, 0, {"99999999999999999999999"}, {}}}));

struct invalid_case {
    const char* text;
    const char* reason;
};
// Names the case in test listings.
void PrintTo(const invalid_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << '"' << c.text << '"';
}

class semver_invalid : public testing::TestWithParam<invalid_case> {};

// The whole message is compared, input included: "1.2" must give: invalid semantic version "1.2":
// expected major.minor.patch. Rewording a parser message therefore means changing the rows here.
TEST_P(semver_invalid, is_refused_with_a_message) {
    const auto& param = GetParam();
    auto parsed = parse_semantic_version(param.text);
    ASSERT_FALSE(parsed) << param.text;
    EXPECT_EQ(parsed.error().kind, error_kind::invalid_input);
    EXPECT_EQ(parsed.error().message,
              std::string("invalid semantic version \"") + param.text + "\": " + param.reason);
}

INSTANTIATE_TEST_SUITE_P(
    table, semver_invalid,
    testing::Values(
        invalid_case{"", "expected major.minor.patch"},
        invalid_case{"1", "expected major.minor.patch"},
        invalid_case{"1.2", "expected major.minor.patch"},
        invalid_case{"1.2.3.4", "patch version is not a number"},
        invalid_case{"v1.2.3", "major version is not a number"},
        invalid_case{" 1.2.3", "major version is not a number"},
        invalid_case{"1.2.3 ", "patch version is not a number"},
        invalid_case{"01.1.1", "major version has a leading zero"},
        invalid_case{"1.01.1", "minor version has a leading zero"},
        invalid_case{"1.1.01", "patch version has a leading zero"},
        invalid_case{"1..1", "minor version is missing"},
        invalid_case{"-1.0.0", "expected major.minor.patch"},
        invalid_case{"18446744073709551616.0.0", "major version is too large"},
        invalid_case{"1.2.3-", "pre-release has an empty identifier"},
        invalid_case{"1.2.3-alpha..1", "pre-release has an empty identifier"},
        invalid_case{"1.2.3-0123", "pre-release identifier \"0123\" has a leading zero"},
        invalid_case{"1.2.3-alpha.01", "pre-release identifier \"01\" has a leading zero"},
        invalid_case{
            "1.2.3-alpha_beta",
            "pre-release identifier \"alpha_beta\" has a character other than [0-9A-Za-z-]"},
        invalid_case{"1.2.3+", "build metadata has an empty identifier"},
        invalid_case{"1.2.3+a+b",
                     "build metadata identifier \"a+b\" has a character other than [0-9A-Za-z-]"},
        invalid_case{"1.2.3-a+b.", "build metadata has an empty identifier"}));

// A refused text fails the calling test but does not stop it, since ASSERT macros cannot be used
// in a function that returns a value. The comparison then goes on with a default version.
semantic_version version(const char* text) {
    auto parsed = parse_semantic_version(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? parsed.value() : semantic_version{};
}

TEST(semver_precedence, follows_the_chain_of_the_standard) {
    const std::vector<const char*> ascending = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                                "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                                "1.0.0-rc.1",  "1.0.0",         "2.0.0",
                                                "2.1.0",       "2.1.1"};
    // All 121 ordered pairs are compared, not just neighbours, so reversed pairs and a version
    // against itself are covered too. The indexes give the expected answer: 4 and 5, "beta.2" and
    // "beta.11", must compare as less.
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            const auto order = compare_precedence(version(ascending[i]), version(ascending[j]));
            EXPECT_TRUE(order == std::weak_ordering(i <=> j))
                << ascending[i] << " vs " << ascending[j];
        }
    }
}

TEST(semver_precedence, numbers_compare_as_numbers_and_build_metadata_is_ignored) {
    EXPECT_TRUE(compare_precedence(version("1.9.0"), version("1.10.0")) < 0);
    EXPECT_TRUE(compare_precedence(version("1.0.0-9"), version("1.0.0-10")) < 0);
    EXPECT_TRUE(compare_precedence(version("1.0.0-999"), version("1.0.0-a")) < 0);
    EXPECT_TRUE(compare_precedence(version("1.0.0-B"), version("1.0.0-a")) < 0);  // ASCII order
    // These are 10^20-1 and 10^20, both beyond 64 bits. Plain text order would put the second
    // first, because "1" sorts before "9".
    EXPECT_TRUE(compare_precedence(version("1.0.0-99999999999999999999"),
                                   version("1.0.0-100000000000000000000")) < 0);
    EXPECT_TRUE(compare_precedence(version("1.0.0+a"), version("1.0.0+b")) == 0);
    // Equal precedence does not mean equal versions: these two tie in the line above yet differ
    // under the equality operator.
    EXPECT_NE(version("1.0.0+a"), version("1.0.0+b"));
}

}  // namespace
}  // namespace quolvex
