/*
 * Checks the text helpers for quotes, ranges, searching and column output. Positions count from 1,
 * a range includes both its ends, and a search that finds nothing gives 0. Tables fix the edge
 * cases, and the search is also compared with std::string::find on many generated texts.
 */
#include "support/TextRoutines.h"
#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

TEST(StripQuotes, RemovesOnlyOuterDoubleQuotes) {
    // All quotes at either end go, not just one pair: the two closing quotes of the second case
    // are both removed, while the one between a and b stays.
    const struct {
        std::string in, out;
    } cases[] = {
        {"\"\"\"", ""},
        {"\"a\"b\"\"", "a\"b"},
        {"plain", "plain"},
        {" \"a\" ", " \"a\" "}, // quotes behind a blank stay
        {"'a'", "'a'"},
        {"", ""},
        {"\"C:\\Pro jects\\x.mcppi\"", "C:\\Pro jects\\x.mcppi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

TEST(CopyRange, ClampsLikeCopy) {
    // The length is worked out from the bounds as given, before the start is clamped: 0 to 3 is
    // four characters, so the result is "abcd" and not "abc". An end before the start gives an
    // empty text.
    const struct {
        std::string text;
        int first, last;
        std::string out;
    } cases[] = {
        {"abcdef", 2, 4, "bcd"}, {"abc", 3, 2, ""},    {"abc", 1, 0, ""},
        {"abc", 5, 6, ""},       {"abc", 2, 10, "bc"}, {"abcdef", 0, 3, "abcd"},
        {"abc", -5, -1, "abc"},  {"", 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyRange(c.text, c.first, c.last), c.out)
            << c.text << " " << c.first << ".." << c.last;
}

TEST(CopyRange, OverflowOfThePositionArithmetic) {
    // The length is last - first + 1, which leaves the int range for both of these. From 1 to
    // INT_MAX - 1 it still fits and is cut to the text.
    EXPECT_THROW(CopyRange("abc", INT_MIN, 1), EIntOverflow);
    EXPECT_THROW(CopyRange("abc", 0, INT_MAX), EIntOverflow);
    EXPECT_EQ(CopyRange("abc", 1, INT_MAX - 1), "abc");
}

TEST(PosFrom, Cases) {
    // The result counts from the start of the text and not from the search start: "AB" in "ABAB"
    // from 2 is found at 3. Case matters, and an empty sought text is never found.
    const struct {
        std::string sought, text;
        int start, out;
    } cases[] = {
        {"", "abc", 1, 0},
        {"abcd", "abc", 1, 0},
        {"a", "abc", 4, 0},
        {"c", "abc", 3, 3},
        {"bc", "abc", 3, 0},
        {"AB", "ABAB", 2, 3},
        {"AB", "ABAB", 1, 1},
        {"ab", "AB", 1, 0},
        {"AA", "BAAA", 1, 2},
        {"x", "abc", 1, 0},
        {"abc", "abc", 1, 1},
        {"aa", "aaa", 2, 2},
        {"SIZE", "NAME   SIZE", 1, 8},
        {"a", "abc", 0, 1},
        {"bc", "abc", -7, 2}, // a start below 1 searches from the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosFrom(c.sought, c.text, c.start), c.out)
            << "'" << c.sought << "' in '" << c.text << "' from " << c.start;
}

// The skip search must always give the leftmost occurrence at or after start.
TEST(PosFrom, AgreesWithPlainSearchOnRandomTexts) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 20000; ++round) {
        // One to four different letters make repeats and near matches frequent, which is where a
        // skip that goes too far would miss an occurrence.
        const int alphabet = 1 + static_cast<int>(random() % 4);
        auto make = [&](int maxLength) {
            std::string s(random() % (maxLength + 1), ' ');
            // About a third of the characters are 0xE9, which is negative where char is signed and
            // would index a table out of bounds if not converted.
            for (char& ch : s)
                ch = static_cast<char>(random() % 3 == 0 ? 0xE9 : 'a' + random() % alphabet);
            return s;
        };
        const std::string text = make(24);
        const std::string sought = make(5);
        const int start = 1 + static_cast<int>(random() % (text.size() + 2));
        int expected = 0;
        // find would report an empty text as found, whereas PosFrom gives 0, so that case and a
        // start past the end keep the 0.
        if (!sought.empty() && start <= static_cast<int>(text.size())) {
            std::size_t at = text.find(sought, static_cast<std::size_t>(start - 1));
            expected = at == std::string::npos ? 0 : static_cast<int>(at) + 1;
        }
        ASSERT_EQ(PosFrom(sought, text, start), expected)
            << "'" << sought << "' in '" << text << "' from " << start;
    }
}

TEST(PlaceAt, OverwritesAndPads) {
    // Column 0 counts as 1. A line that is too short is filled with blanks up to the column, even
    // for an empty text: "ab" at 5 becomes "ab  ". What lies behind the placed text is kept, and a
    // text running past the end lengthens the line.
    const struct {
        std::string text, line;
        int column;
        std::string out;
    } cases[] = {
        {"xy", "abcdef", 3, "abxyef"}, {"xy", "ab", 5, "ab  xy"},   {"xy", "", 0, "xy"},
        {"xyz", "abcd", 3, "abxyz"},   {"", "ab", 5, "ab  "},       {"xy", "abc", 1, "xyc"},
        {"xy", "abc", 4, "abcxy"},     {"", "abcdef", 2, "abcdef"},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        PlaceAt(c.text, line, static_cast<std::uint16_t>(c.column));
        EXPECT_EQ(line, c.out) << "'" << c.text << "' into '" << c.line << "' at " << c.column;
    }
}
