/*
 * Checks the base routines for number conversion, checked arithmetic, string editing, file names,
 * the command line and character sets. Most tests walk a table of inputs and expected results,
 * with positions counted from 1 as the string routines do. The text search is instead compared
 * with the standard library on generated texts. The command line test changes state held for the
 * whole process through InitProcess, and GetCommandLine and ProgramArguments then read it.
 */
#include "platform/core/SysUtils.h"
#include "platform/core/Os.h"
#include "platform/core/Process.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

// The conversion behind size texts and settings values.
TEST(StrToInt, AcceptedAndRefusedForms) {
    const struct {
        std::string text;
        // Decimal values must fit the signed range, but hexadecimal ones may fill all 32 bits and
        // wrap: $FFFFFFFF is -1 and $80000000 is INT32_MIN. Leading blanks are skipped, while a
        // trailing blank or a leading tab refuses the text.
        std::optional<std::int32_t> value; // nullopt: refused
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"   +7", 7},
        {"-1", -1},
        {"0", 0},
        {"007", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"-$10", -16},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000001", 1}, // leading zeros are not significant
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"12 ", std::nullopt},
        {"\t12", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1f", std::nullopt},
        {"$G", std::nullopt},
        {"+-1", std::nullopt},
        {"1,000", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        std::int32_t value = 0;
        EXPECT_EQ(TryStrToInt(c.text, value), c.value.has_value()) << "'" << c.text << "'";
        // The number is compared only for accepted texts; what a refused text leaves in the
        // variable is not laid down here.
        if (c.value) {
            EXPECT_EQ(value, *c.value) << "'" << c.text << "'";
        }
    }
}

TEST(StrToInt, ConversionErrorNamesTheText) {
    try {
        StrToInt("12 ");
        // Reached only if no exception came; FAIL then ends the test, so a silent success cannot
        // pass.
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'12 ' is not a valid integer value");
    }
    try {
        StrToInt("");
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'' is not a valid integer value");
    }
    EXPECT_EQ(StrToIntDef("nine", 4), 4);
}

TEST(CheckedArithmetic, LimitsRaiseTheirErrors) {
    EXPECT_EQ(CheckedU8(255), 255);
    EXPECT_THROW(CheckedU8(256), ERangeError);
    EXPECT_THROW(CheckedU8(-1), ERangeError);
    EXPECT_EQ(CheckedU16(65535), 65535);
    EXPECT_THROW(CheckedU16(65536), ERangeError);
    EXPECT_EQ(CheckedAddU32(4294967294u, 1), 4294967295u);
    EXPECT_THROW(CheckedAddU32(4294967295u, 1), EIntOverflow);
    // 715827882 * 3 is 2147483646, one below INT32_MAX, and the next factor gives 2147483649, the
    // first multiple of 3 out of range.
    EXPECT_EQ(CheckedMulI32(715827882, 3), 2147483646);
    EXPECT_THROW(CheckedMulI32(715827883, 3), EIntOverflow);
    EXPECT_THROW(CheckedAddI32(INT32_MAX, 1), EIntOverflow);
    EXPECT_STREQ(ERangeError().what(), "Range check error");
    EXPECT_STREQ(EIntOverflow().what(), "Integer overflow");
}

TEST(BasicStringOperations, ClampingRules) {
    EXPECT_EQ(Copy("abcdef", 0, 3), "abc"); // index below 1 counts as 1, count unchanged
    EXPECT_EQ(Copy("abcdef", -4, 2), "ab");
    EXPECT_EQ(Copy("abc", 4, 1), "");
    EXPECT_EQ(Copy("abc", 2, -1), "");
    EXPECT_EQ(Copy("abc", 2, 100), "bc");

    const struct {
        std::string s;
        int index, count;
        std::string out;
    } deletes[] = {
        {"", 1, 1, ""},        {"abc", 0, 1, "abc"}, {"abc", 4, 1, "abc"}, {"abc", 2, 0, "abc"},
        {"abc", 2, -1, "abc"}, {"abc", 2, 100, "a"}, {"abcd", 2, 2, "ad"},
    };
    // Unlike Copy, Delete does not move an index below 1 to the start: index 0 or one past the end
    // changes nothing. A count that is too large removes the rest, so "abc" from 2 leaves "a".
    for (const auto& d : deletes) {
        std::string s = d.s;
        Delete(s, d.index, d.count);
        EXPECT_EQ(s, d.out) << d.s << " " << d.index << " " << d.count;
    }

    const struct {
        std::string piece, s;
        int index;
        std::string out;
    } inserts[] = {
        {"", "abc", 2, "abc"},   {"x", "abc", 0, "xabc"},   {"x", "abc", 9, "abcx"},
        {"x", "abc", 4, "abcx"}, {"xy", "abc", 2, "axybc"},
    };
    // Insert clamps at both ends: index 0 puts the piece in front and index 9 of a three-letter
    // text appends it.
    for (const auto& i : inserts) {
        std::string s = i.s;
        Insert(i.piece, s, i.index);
        EXPECT_EQ(s, i.out) << i.piece << " " << i.s << " " << i.index;
    }
}

TEST(Texts, TrimAndCase) {
    // Control characters at the ends go along with the blanks, the blank between a and b stays,
    // and \x7f does not count as one to trim.
    EXPECT_EQ(Trim("\t \x01 a b \r\n"), "a b");
    EXPECT_EQ(Trim("\x7f"), "\x7f");
    EXPECT_EQ(UpperCase("abz\xe9_"), "ABZ\xe9_"); // only a to z change
    EXPECT_TRUE(AnsiSameText("Motor_\xe9", "MOTOR_\xc9"));
    // In Windows-1252 these pairs do not lie 0x20 apart as \xe9 and \xc9 do: \x9a and \x8a differ
    // by 0x10, \xff and \x9f by 0x60. The \xf7 and \xd7 below do differ by 0x20 without being a
    // pair, so a fixed offset would be wrong both ways.
    EXPECT_TRUE(AnsiSameText("\x9a\x9c\x9e\xff", "\x8a\x8c\x8e\x9f"));
    EXPECT_FALSE(AnsiSameText("\xf7", "\xd7")); // division and multiplication signs are no letters
    EXPECT_FALSE(AnsiSameText("ss", "\xdf"));   // nothing is normalised beyond case
    EXPECT_FALSE(AnsiSameText("a", "a "));
}

TEST(FileNames, ExtensionNameAndChange) {
    // Slash, backslash and colon all end the folder part on every system. A dot before the last of
    // them is no extension, so "dir.d/Motor" gains ".lst" instead of losing "d/Motor", and of
    // several dots in a name only the last one counts.
    const struct {
        std::string path, ext, name, lst;
    } cases[] = {
        {"C:\\Work\\Motor.mcppi", ".mcppi", "Motor.mcppi", "C:\\Work\\Motor.lst"},
        {"/home/u/my proj/Motor.mcppi", ".mcppi", "Motor.mcppi", "/home/u/my proj/Motor.lst"},
        {"Motor", "", "Motor", "Motor.lst"},
        {"dir.d/Motor", "", "Motor", "dir.d/Motor.lst"},
        {"C:Motor", "", "Motor", "C:Motor.lst"},
        {"a.b\\c", "", "c", "a.b\\c.lst"},
        {"x.tar.gz", ".gz", "x.tar.gz", "x.tar.lst"},
        {"", "", "", ".lst"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".lst"), c.lst) << c.path;
    }
    // An added delimiter is the system's own; on Windows a '\\' ends a folder as well.
    const bool windows = PathDelim == '\\';
    // Elsewhere than on Windows a backslash is an ordinary character, so "C:\\Work\\" still gets a
    // slash. An empty path becomes the delimiter alone.
    const struct {
        std::string path, withDelimiter;
    } folders[] = {
        {"/tmp", windows ? "/tmp\\" : "/tmp/"},
        {"/", "/"},
        {"C:\\Work", windows ? "C:\\Work\\" : "C:\\Work/"},
        {"C:\\Work\\", windows ? "C:\\Work\\" : "C:\\Work\\/"},
        {"", windows ? "\\" : "/"},
    };
    for (const auto& f : folders)
        EXPECT_EQ(IncludeTrailingPathDelimiter(f.path), f.withDelimiter) << f.path;
}

TEST(ProcessCommandLine, RebuiltAsWindowsReportsIt) {
    // The program's path is put in quotes and the quote inside it is dropped, so that the first
    // part still ends where it should. The cast below is needed for the char** parameter; writing
    // through it into these literals would be undefined.
    const char* args[] = {"/opt/zel\"mora/zelmora", "my", "project.mcppi"};
    InitProcess(3, const_cast<char**>(args));
#ifdef _WIN32
    // Windows keeps the command line itself, and argv plays no part.
    const std::string& line = GetCommandLine();
    EXPECT_NE(line.find("zelmora_core_tests"), std::string::npos) << line;
    EXPECT_EQ(line.find("project.mcppi"), std::string::npos) << line;
    std::string arguments;
    for (const std::string& argument : ProgramArguments())
        arguments += " " + argument;
    EXPECT_TRUE(line.ends_with(arguments)) << line;
#else
    EXPECT_EQ(GetCommandLine(), "\"/opt/zelmora/zelmora\" my project.mcppi");
    EXPECT_EQ(ProgramArguments(), (std::vector<std::string>{"my", "project.mcppi"}));
    const char* alone[] = {"zelmora"};
    // A second call replaces the first one's arguments entirely, and a program without arguments
    // leaves no blank after its quoted name.
    InitProcess(1, const_cast<char**>(alone));
    EXPECT_EQ(GetCommandLine(), "\"zelmora\"");
#endif
}

// FindText finds what std::string_view::find finds, wherever it lies.
TEST(SysUtils, FindTextAgreesWithFind) {
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t range) {
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken. The range must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const std::string alphabet = "ab/*: ";
    for (int round = 0; round < 3000; ++round) {
        std::string text(next(120), ' ');
        for (char& c : text)
            c = alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
        // Parts are 2 to 5 characters long and use just the first three letters of the alphabet,
        // so that many of them do occur in texts of up to 119 characters.
        std::string part(2 + next(4), ' ');
        for (char& c : part)
            c = alphabet[next(3)];
        // Runs from 0 to one past the text's length, where find gives npos and FindText must
        // agree.
        const std::size_t from = next(static_cast<std::uint32_t>(text.size() + 2));
        EXPECT_EQ(FindText(text, part, from), std::string_view(text).find(part, from))
            << text << " | " << part << " | " << from;
    }
}

// Messages mix our Windows-1252 bytes with UTF-8 paths and arguments: each
// part comes out as UTF-8. Arguments go the other way where they can.
TEST(SysUtils, MixedTextAndUtf8Arguments) {
    // A valid UTF-8 sequence is kept whole, and a byte that belongs to none is read as
    // Windows-1252. The encoded surrogate \xed\xa0\x80 is not valid, so it comes out as three
    // separate characters, and the lone \xc3 at the end becomes \xc3\x83.
    const struct {
        std::string mixed, utf8;
    } mixed[] = {
        {"plain", "plain"},
        {"M\xfcller", "M\xc3\xbcller"},                       // our bytes
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},           // UTF-8 as it is
        {"\xe2\x82\xac \x80", "\xe2\x82\xac \xe2\x82\xac"},   // both in one text
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},     // no surrogates in UTF-8
        {"\xf0\x9f\x98\x80\xc3", "\xf0\x9f\x98\x80\xc3\x83"}, // a cut sequence
    };
    for (const auto& c : mixed)
        EXPECT_EQ(MixedToUtf8(c.mixed), c.utf8) << testing::PrintToString(c.mixed);

    // One character without a Windows-1252 code, or one malformed byte, refuses the whole text;
    // there is no partial result.
    EXPECT_EQ(Utf8ToWindows1252("M\xc3\xbcller \xe2\x82\xac"), "M\xfcller \x80");
    EXPECT_EQ(Utf8ToWindows1252("\xe6\x97\xa5"), std::nullopt); // no such character
    EXPECT_EQ(Utf8ToWindows1252("M\xfcller"), std::nullopt);    // no UTF-8
}
