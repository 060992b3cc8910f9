/*
 * Checks the functions that prepare foreign text for CSV, Markdown, HTML and the terminal,
 * comparing their output byte for byte. The first test masks each text twice, once with the fast
 * kernel and once with ScalarKernels forcing the plain path, then holds both to a written rule.
 * The other tests run small tables of inputs, each with the exact text expected back.
 */
#include "views/Escaping.h"
#include "platform/core/ByteScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the kernels of the given bits their plain way while it lives.
struct ScalarKernels {
    // The destructor clears the whole selection rather than restoring an earlier one, so two of
    // these must not overlap.
    explicit ScalarKernels(unsigned kernels) { bytescan::RunScalar(kernels); }
    ~ScalarKernels() { bytescan::RunScalar(0); }
};

struct Masked {
    std::string Bytes;
    bool Beyond = false;
};

// Takes its own copy of the text because the masking edits in place; kernels must stay alive until
// that call is done.
Masked masked(std::string bytes, bool scalar) {
    ScalarKernels kernels(scalar ? bytescan::SafeText : 0u);
    const bool beyond = bytescan::MaskControlBytes(bytes.data(), bytes.size());
    return {bytes, beyond};
}

} // namespace

TEST(SafeText, KernelAndItsPlainTwinGiveTheSameBytes) {
    std::vector<std::string> texts;
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    texts.push_back(everyByte);
    // One odd byte at every place of texts around the kernel's sixteen bytes,
    // so that it falls in a block, at a block's edge and in the tail.
    for (const char odd : {'\x1b', '\x7f', '\x80', '\x81', '\x9d', '\xe9', '\xff', '\t', '\n'})
        for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u})
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text[at] = odd;
                texts.push_back(text);
            }
    texts.push_back("");
    // Four whole blocks of 16 lie before the escape and 9 bytes remain from there on. The fillers
    // border on masked values: '~' is 0x7e beside 0x7f, the blank is 0x20 beside 0x1f.
    texts.push_back(std::string(64, '~') + "\x1b[2J" + std::string(5, ' '));
    for (const std::string& text : texts) {
        const Masked fast = masked(text, false);
        const Masked plain = masked(text, true);
        EXPECT_EQ(fast.Bytes, plain.Bytes) << testing::PrintToString(text);
        EXPECT_EQ(fast.Beyond, plain.Beyond) << testing::PrintToString(text);
    }
    // What the two agree on is the rule itself.
    const std::string row = "name\x1b[31m\t\x7f\x81\x8d\x8f\x90\x9d\x80\xe9\nline 2 ok         ";
    for (const bool scalar : {false, true}) {
        const Masked m = masked(row, scalar);
        // Seven bytes after "[31m" become "?": the tab, 0x7f and the five values that Windows-1252
        // leaves undefined. 0x80 and 0xe9 are characters there and stay, as does the line feed.
        EXPECT_EQ(m.Bytes, "name?[31m???????\x80\xe9\nline 2 ok         ");
        EXPECT_TRUE(m.Beyond);
        EXPECT_FALSE(masked(std::string(40, 'x') + "\n", scalar).Beyond);
    }
}

TEST(Escaping, CsvFieldsQuoteAndDefuseFormulas) {
    // Text that a spreadsheet could take for a formula gets an apostrophe in front and quotes
    // around it. A leading minus passes only if the whole field is a number: -12 stays, -1.2.3
    // does not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Motor", "Motor"},
        {"", ""},
        {"-12", "-12"},   // a change stays a number
        {"+3.5", "+3.5"}, // so does a percentage
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"-", "\"'-\""},
        {"-1.2.3", "\"'-1.2.3\""},
        {"\tTab", "\"'\tTab\""},
        {"caf\xe9", "caf\xc3\xa9"}, // Windows-1252 in, UTF-8 out
    };
    for (const auto& [bytes, field] : cases)
        EXPECT_EQ(CsvField(bytes), field) << bytes;
}

TEST(Escaping, MarkdownAndHtmlShowNamesAsTheyAre) {
    EXPECT_EQ(MarkdownText("a_b*c|d`e~f"), "a\\_b\\*c\\|d\\`e\\~f");
    EXPECT_EQ(MarkdownText("<b>[x](y)&#1;!\\"), "\\<b\\>\\[x\\](y)\\&\\#1;\\!\\\\");
    // Character 8203 is the zero-width space: the name looks the same but no longer forms a
    // mention.
    EXPECT_EQ(MarkdownText("@owner"), "@&#8203;owner");
    EXPECT_EQ(MarkdownText("two\r\nlines"), "two  lines");
    EXPECT_EQ(MarkdownText("\xe9"), "\xc3\xa9");
    EXPECT_EQ(HtmlText("<a href='x'>\"&\"</a>"),
              "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(HtmlText("\xe9\x80"), "\xc3\xa9\xe2\x82\xac");
}

TEST(Escaping, NothingActsOnATerminal) {
    struct Case {
        std::string Bytes;
        std::string Shown;
        bool Beyond;
    };
    // Build services read "::" and "##[" at the start of a line as commands, so an apostrophe goes
    // before them, even after blanks or 0xa0. In the middle of a line they stay.
    const std::vector<Case> cases = {
        {"plain\n", "plain\n", false},
        {"\x1b]0;title\x07", "?]0;title?", false},
        {"::set-output name=x::1\n", "'::set-output name=x::1\n", false},
        {"a\n  ##[group]x\n", "a\n  '##[group]x\n", false},
        {"\xa0::warning::x", "\xa0'::warning::x", true},
        {"a::b ## c\n", "a::b ## c\n", false},
        {"\x81", "?", true},
    };
    for (const Case& c : cases) {
        std::string bytes = c.Bytes;
        EXPECT_EQ(MakeTerminalSafe(bytes), c.Beyond) << c.Bytes;
        EXPECT_EQ(bytes, c.Shown);
    }
    // Messages: our bytes and UTF-8 alike become UTF-8, C1 controls too are shown as "?".
    EXPECT_EQ(TerminalMessage("caf\xe9 \xc3\xa9"), "caf\xc3\xa9 \xc3\xa9");
    // The two bytes 0xc2 0x9b are one C1 control in UTF-8 and give a single "?"; the other one
    // stands for 0x7f.
    EXPECT_EQ(TerminalMessage("a\x1b[2Jb\x7f\xc2\x9b"), "a?[2Jb??");
    EXPECT_EQ(TerminalMessage("line\nbreak"), "line?break");
}
