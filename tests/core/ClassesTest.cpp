#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

TEST(SplitLines, LineEndsAndNul) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then a lone CR: two line ends
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"ab\0cd\nef"s, {"ab"}}, // a NUL ends the text
        {"\0abc"s, {}},
        {"tab\there \xff\x80", {"tab\there \xff\x80"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

// The line a NUL ended the text on, for those who must say so; 0 for none.
TEST(StringList, NulLineNamesTheLineANulEndedTheTextOn) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::size_t line;
    } cases[] = {
        {"a\nb\n", 0},      {"ab\0cd\nef"s, 1}, {"\0abc"s, 1},
        {"a\r\n\0b\n"s, 2}, {"a\nbc\0"s, 2},    {"a\r\0\n"s, 2},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.NulLine(), c.line) << testing::PrintToString(c.text);
    }
    TStringList list;
    list.SetText("\0"s);
    list.SetText("a");
    EXPECT_EQ(list.NulLine(), 0u) << "each text anew";
}

TEST(StringList, LoadFromFileAndItsErrors) {
    ScratchDir dir;
    WriteFile(dir.File("x.lst"), "one\r\ntwo\rthree\n");
    TStringList list;
    list.LoadFromFile(dir.File("x.lst"));
    EXPECT_EQ(list.Items(), (Lines{"one", "two", "three"}));

    try {
        list.LoadFromFile(dir.File("missing.lst"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    EXPECT_THROW(list.LoadFromFile(dir.Path()), EInOutError); // a folder is no file
    EXPECT_EQ(list.Count(), 3);                               // a failed load changes nothing
}

TEST(StringList, IndexOfFoldsWindows1252LettersOnly) {
    TStringList list{"Motor_Start", "main", "MAIN", "\xe9t\xe9", "_x"};
    EXPECT_EQ(list.IndexOf("motor_start"), 0);
    EXPECT_EQ(list.IndexOf("Main"), 1); // the first match wins
    EXPECT_EQ(list.IndexOf("\xc9T\xc9"), 3);
    EXPECT_EQ(list.IndexOf("_X"), 4);
    EXPECT_EQ(list.IndexOf("main "), -1);
    EXPECT_EQ(list.IndexOf(""), -1);
}

TEST(TextReader, LinesEndAtLfOrCrLf) {
    ScratchDir dir;
    std::string longLine(200000, 'x');
    WriteFile(dir.File("a.log"), "first\r\nsecond\rstill\n\n" + longLine + "\nlast");
    TTextReader reader(dir.File("a.log"));
    std::string line;
    Lines got;
    while (reader.ReadLn(line))
        got.push_back(line);
    EXPECT_EQ(got, (Lines{"first", "second\rstill", "", longLine, "last"}));
    EXPECT_TRUE(reader.Eof());
}

TEST(TextReader, OpenErrors) {
    ScratchDir dir;
    try {
        TTextReader reader(dir.File("none.log"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    WriteFile(dir.File("file"), "");
    try {
        TTextReader reader(dir.File("file/x.log"));
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "Path not found") << "a file used as a folder";
    }
    EXPECT_THROW(TTextReader{dir.Path()}, EInOutError);
}

// Opening a FIFO without a writer would wait forever: both readers refuse it.
TEST(TextReader, FifoIsRefusedWithoutWaitingForAWriter) {
    ScratchDir dir;
    const std::string fifo = dir.Pipe("x.log");
    try {
        TTextReader reader(fifo);
        FAIL();
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_THROW(ReadWholeFile(fifo), EInOutError);
}

// A mapped file splits into the very lines SetText gives its text, and the
// list stays usable when copied, extended or cleared.
// A text large enough to be split in two halves at once gives the lines the
// one-piece split gives, whatever ends the lines around the middle.
TEST(StringList, LargeTextsSplitInHalvesAsInOnePiece) {
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::string text;
    while (text.size() < (9u << 20)) {
        text.append(next(60), 'x');
        const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
        text += ends[next(4)];
    }
    for (const std::size_t nul : {std::string::npos, text.size() / 4, text.size() * 3 / 4}) {
        std::string withNul = text;
        if (nul != std::string::npos)
            withNul[nul] = '\0';
        TStringList halves;
        halves.SetText(withNul); // no pump: split in two halves
        TStringList whole;
        whole.SetText(withNul, [] {});
        ASSERT_EQ(halves.Count(), whole.Count()) << nul;
        EXPECT_TRUE(halves == whole) << nul;
        EXPECT_EQ(halves.Text(), whole.Text());
    }
}
