#include "platform/core/Classes.h"
#include "platform/core/ByteScan.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"
#include "platform/core/Tuning.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <utility>

using Lines = std::vector<std::string>;

namespace {
// The split's two ways: sixteen bytes at a time and byte by byte.
const unsigned splitWays[] = {0, bytescan::LineEnds};

// Every kernel the fast way again when a test is done, whichever way it ends.
struct FastKernelsAgain {
    ~FastKernelsAgain() { bytescan::RunScalar(0); }
};
} // namespace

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

// Line ends wherever they fall in the blocks a split reads at once, and
// across the parts a large text is split in, read either way: the lines a
// byte-by-byte reading gives.
TEST(SplitLines, LineEndsInBlocksAndPartsAsByteByByte) {
    const auto byteByByte = [](std::string_view text) {
        Lines lines;
        std::size_t start = 0;
        std::size_t at = 0;
        for (; at < text.size() && text[at] != '\0'; ++at)
            if (text[at] == '\n' || text[at] == '\r') {
                lines.emplace_back(text.substr(start, at - start));
                if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                    ++at;
                start = at + 1;
            }
        if (start < at)
            lines.emplace_back(text.substr(start, at - start));
        return lines;
    };
    std::uint32_t seed = 3;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    auto randomText = [&](std::size_t size, bool nuls) {
        const char* pieces[] = {"\r\n", "\r", "\n", "\r\r", "\n\r", "x", "yy", "\0"};
        std::string text;
        while (text.size() < size) {
            const std::size_t piece = next(nuls ? 8 : 7);
            text.append(piece == 7 ? std::string(1, '\0') : std::string(pieces[piece]));
            if (next(8) == 0)
                text.append(next(130), 'z'); // lines across blocks
        }
        return text;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i)
        texts.push_back(randomText(next(600), i % 4 == 0));
    // A CR LF across every block boundary of its first kilobytes.
    std::string straddling;
    while (straddling.size() < 4096)
        straddling += std::string(63 - straddling.size() % 64, 'w') + "\r\n";
    texts.push_back(straddling);
    texts.push_back(randomText(9u << 20, false)); // split in parts
    const FastKernelsAgain fastAgain;
    for (const unsigned scalar : splitWays) {
        bytescan::RunScalar(scalar);
        for (const std::string& text : texts) {
            TStringList list;
            list.SetText(text);
            ASSERT_EQ(list.Items(), byteByByte(text))
                << scalar << testing::PrintToString(text.substr(0, 300));
        }
    }
}

// The split's kernels mark what their plain twin marks, wherever the bytes
// fall in the blocks, a CR that ends one call's last block carried into the
// next call, with a sieve's bytes and without.
TEST(ByteScan, LineBlocksMarkedAsByteByByte) {
    std::uint32_t seed = 5;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const char alphabet[] = {'\r', '\n', '\0', '\t', '/', ':', 'a', ' '};
    std::string bytes(bytescan::LineBlockBytes * 60, 'a');
    for (char& c : bytes)
        c = alphabet[next(8)];
    for (std::size_t b = 1; b < 60; b += 3)
        bytes[b * bytescan::LineBlockBytes - 1] = '\r'; // a CR that ends a block
    const auto marked = [&](unsigned scalar, bool sifting) {
        const FastKernelsAgain fastAgain;
        bytescan::RunScalar(scalar);
        std::vector<bytescan::LineBlock> blocks(60);
        bytescan::LineScan scan;
        scan.Sifting = sifting;
        scan.Anywhere = '/';
        scan.Marked = ':';
        std::size_t done = 0;
        for (const std::size_t count : {1, 2, 3, 5, 8, 13, 28}) {
            bytescan::MarkLineBlocks(bytes.data() + done * bytescan::LineBlockBytes, count, scan,
                                     blocks.data() + done);
            done += count;
        }
        std::vector<std::array<std::uint64_t, 5>> bits;
        for (const bytescan::LineBlock& block : blocks)
            bits.push_back({block.Ends, block.Nuls, block.Anywhere, block.Marked, block.Tabs});
        return std::make_pair(bits, scan.CrBefore);
    };
    for (const bool sifting : {false, true}) {
        const auto plain = marked(bytescan::LineEnds, sifting);
        EXPECT_EQ(marked(0, sifting), plain) << sifting;
        EXPECT_EQ(plain.second, bytes.back() == '\r');
    }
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

// A file held on pages or read splits into the very lines SetText gives its
// text, and the list stays usable when copied, extended or cleared.
TEST(StringList, HeldFileGivesTheLinesOfItsText) {
    using namespace std::string_literals;
    ScratchDir dir;
    std::string large; // beyond one large page, ending within the next
    for (int i = 0; large.size() < (std::size_t{3} << 20); ++i)
        large += "line " + std::to_string(i) + "\r\n";
    const struct {
        std::string text;
        FileHolding onPages; // with pages wanted
    } cases[] = {
        {"one\r\ntwo\rthree\n\nfour", FileHolding::Pages},
        {"ab\0cd\nef"s, FileHolding::Pages}, // a NUL ends the text
        {"", FileHolding::Read},             // nothing to hold
        {large, FileHolding::Pages},
        {large.substr(0, large.size() - (std::size_t{3} << 18)),
         FileHolding::Pages}, // a small tail
    };
    for (const auto& c : cases)
        for (const FileHolding wanted : {FileHolding::Pages, FileHolding::Read})
            for (const os::Writers writers : {os::Writers::Refused, os::Writers::Allowed}) {
                SCOPED_TRACE(testing::PrintToString(c.text.substr(0, 40)) +
                             (wanted == FileHolding::Pages ? " on pages" : " read") +
                             (writers == os::Writers::Refused ? ", writers refused" : ""));
                WriteFile(dir.File("m.lst"), c.text);
                TStringList plain;
                plain.SetText(c.text);
                TFileText file = HoldWholeFile(dir.File("m.lst"), writers, wanted);
                EXPECT_EQ(file.Holding(), wanted == FileHolding::Pages ? c.onPages : wanted);
                EXPECT_EQ(file.Bytes(), c.text);
                TStringList list;
                list.SetText(std::move(file));
                EXPECT_TRUE(list == plain);
                EXPECT_EQ(list.Text(), plain.Text());

                const TStringList copy = list;
                list.Add("five");
                EXPECT_EQ(list.Count(), plain.Count() + 1);
                EXPECT_EQ(list[static_cast<std::size_t>(plain.Count())], "five");
                EXPECT_TRUE(copy == plain) << "a copy keeps the held text";
                list.Clear();
                EXPECT_TRUE(list.Empty());
                EXPECT_EQ(copy.Text(), plain.Text());
            }
    for (const FileHolding wanted : {FileHolding::Pages, FileHolding::Read}) {
        EXPECT_THROW(HoldWholeFile(dir.File("missing.lst"), os::Writers::Allowed, wanted),
                     EInOutError);
        EXPECT_THROW(HoldWholeFile(dir.Path(), os::Writers::Refused, wanted), EInOutError);
    }
}

namespace {
// What a sieve was shown, as the whole list's index and the line's text.
class SeenLines : public TLineSieve {
public:
    SeenLines() : TLineSieve('/', ':', 70) {}
    void Sift(std::uint32_t index, std::string_view line) override {
        Seen.emplace_back(index, line);
    }
    std::unique_ptr<TLineSieve> Fork() const override {
        ++*Forks;
        auto fork = std::make_unique<SeenLines>();
        fork->Forks = Forks;
        return fork;
    }
    void Join(TLineSieve& next, std::uint32_t first) override {
        for (const auto& [index, line] : static_cast<SeenLines&>(next).Seen)
            Seen.emplace_back(first + index, line);
    }
    std::vector<std::pair<std::uint32_t, std::string>> Seen;
    // How often this sieve and its forks were forked: whether a text was
    // split in parts.
    std::shared_ptr<std::atomic<int>> Forks = std::make_shared<std::atomic<int>>(0);
};

// The lines the sieve's rule picks, looked at one by one.
std::vector<std::pair<std::uint32_t, std::string>> linesToSift(const Lines& lines) {
    std::vector<std::pair<std::uint32_t, std::string>> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool blankEnd = !line.empty() && (static_cast<unsigned char>(line.front()) <= ' ' ||
                                                static_cast<unsigned char>(line.back()) <= ' ');
        const bool marked =
            line.find(':') != std::string::npos &&
            (line.find('\t') == std::string::npos || blankEnd || line.back() == ':');
        if (line.size() > 70 || line.find('/') != std::string::npos || marked)
            found.emplace_back(static_cast<std::uint32_t>(i), line);
    }
    return found;
}
} // namespace

// A sieve sees exactly the lines its rule picks (a byte anywhere, a marked
// byte where trimming may leave it last or no tab, a long line), wherever the
// bytes and line ends fall in the blocks the split reads: while splitting,
// in one piece or in halves, and afterwards.
TEST(StringList, SieveSeesTheLinesItsRulePicks) {
    std::uint32_t seed = 11;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    auto randomText = [&](std::size_t size) {
        const char* pieces[] = {"x", "y", ":", "/", "\n", "\r\n", "\r", "ab", "\t", " ", "\0"};
        std::string text;
        while (text.size() < size) {
            const std::size_t piece = next(size > 4096 ? 10 : 11); // NULs in the short texts
            text.append(piece == 10 ? std::string(1, '\0') : std::string(pieces[piece]));
            if (next(40) == 0)
                text.append(next(200), 'z'); // a long line, and lines across many blocks
        }
        return text;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(randomText(next(400)));
    texts.push_back(randomText(9u << 20)); // split in halves
    const FastKernelsAgain fastAgain;
    for (const unsigned scalar : splitWays)
        for (const std::string& text : texts) {
            bytescan::RunScalar(scalar);
            const auto expected = linesToSift(SplitLines(text));
            SeenLines whileSplit;
            TStringList list;
            list.SetText(text, {}, &whileSplit);
            ASSERT_EQ(whileSplit.Seen, expected) << testing::PrintToString(text.substr(0, 400));
            SeenLines pumped;
            TStringList one;
            one.SetText(
                text, [] {}, &pumped); // in one piece
            ASSERT_EQ(pumped.Seen, expected);
            SeenLines after;
            list.Sift(after);
            ASSERT_EQ(after.Seen, expected);
        }
    // Sifted while read from a file: each half as its bytes come, both ways.
    ScratchDir dir;
    WriteFile(dir.File("large.lst"), texts.back());
    bytescan::RunScalar(0);
    const auto expected = linesToSift(SplitLines(texts.back()));
    for (const unsigned scalar : splitWays)
        for (const bool pumping : {false, true}) {
            bytescan::RunScalar(scalar);
            SeenLines whileRead;
            TStringList loaded;
            loaded.LoadWholeFile(dir.File("large.lst"), os::Writers::Refused, &whileRead,
                                 FileHolding::Pages,
                                 pumping ? std::function<void()>([] {}) : std::function<void()>());
            EXPECT_EQ(whileRead.Seen, expected) << scalar << pumping;
        }
}

// A text large enough to be split in two halves at once gives the lines the
// one-piece split gives, whatever ends the lines around the middle; also
// when it is split while it is read from a file, held in each way.
TEST(StringList, LargeTextsSplitInHalvesAsInOnePiece) {
    ScratchDir dir;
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
    // A line across the middle longer than the first look after it; lines
    // across the quarters, where a text at hand is split in parts, longer
    // than a quarter too.
    std::string longMiddle = text;
    longMiddle.replace(longMiddle.size() / 2 - 1000, 100000, 100000, 'y');
    std::string longQuarters = text;
    longQuarters.replace(longQuarters.size() / 4 - 10, 20, 20, 'y');
    longQuarters.replace(longQuarters.size() / 2, longQuarters.size() / 3, longQuarters.size() / 3,
                         'z');
    const struct {
        std::string text;
        std::size_t nul;
    } cases[] = {{text, std::string::npos},       {text, text.size() / 4},
                 {text, text.size() * 3 / 8},     {text, text.size() * 5 / 8},
                 {text, text.size() * 3 / 4},     {text, text.size() - 2},
                 {longMiddle, std::string::npos}, {longQuarters, std::string::npos}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nul);
        std::string withNul = c.text;
        if (c.nul != std::string::npos)
            withNul[c.nul] = '\0';
        TStringList whole;
        whole.SetText(withNul, [] {});
        TStringList halves;
        halves.SetText(withNul); // no pump: split in parts
        ASSERT_EQ(halves.Count(), whole.Count());
        EXPECT_TRUE(halves == whole);
        EXPECT_EQ(halves.Text(), whole.Text());
        EXPECT_EQ(halves.NulLine(), whole.NulLine());
        WriteFile(dir.File("large.lst"), withNul);
        for (const FileHolding wanted : {FileHolding::Pages, FileHolding::Read})
            for (const bool pumping : {false, true}) {
                int pumps = 0;
                const std::function<void()> pump = [&pumps] { ++pumps; };
                TStringList loaded;
                loaded.LoadWholeFile(dir.File("large.lst"), os::Writers::Refused, nullptr, wanted,
                                     pumping ? pump : std::function<void()>());
                ASSERT_EQ(loaded.Count(), whole.Count());
                EXPECT_TRUE(loaded == whole);
                EXPECT_EQ(loaded.Text(), whole.Text());
                EXPECT_EQ(loaded.NulLine(), whole.NulLine());
                EXPECT_EQ(pumps > 0, pumping);
            }
    }
}

// With every trick's size tiny, small texts take the ways only large ones
// take by default: split in parts, in halves as they are read from a file
// (in slices, the second half's first line beyond the first look), batches
// of two lines, sifted in halves. Each way gives the lines, the NUL's line
// and the sifted lines of the one-piece split, read each way by the kernels.
TEST(StringList, TinyTuningSplitsInPartsAsInOnePiece) {
    using namespace std::string_literals;
    std::string crlf; // CR LF at every offset from the parts' shares
    for (int i = 0; i < 60; ++i)
        crlf +=
            std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)) + "\r\n";
    std::string sieved; // a tab, the marked byte, blanks, a slash, long lines
    for (int i = 0; i < 12; ++i)
        sieved += "a:b\tc\n  x:\n/path\r\n" + std::string(71 + i % 3, 'L') + "\n:\t \n\tk:\t\n";
    std::string longMiddle; // a line across the middle beyond the first look
    for (int i = 0; i < 10; ++i)
        longMiddle += "line " + std::to_string(i) + "\n";
    longMiddle += std::string(150, 'y') + "\r\n" + longMiddle;
    const auto withNul = [](std::string text, std::size_t at) {
        text[at] = '\0';
        return text;
    };
    const std::string texts[] = {
        crlf,
        withNul(crlf, crlf.size() * 3 / 4), // in a later part
        withNul(crlf, crlf.size() / 5),     // in the first part
        std::string(20, 'p') + "\r" + std::string(30, 'q') + "\r" + crlf +
            "a\rb\r\r\nc\n\rd",                           // lone CRs
        "\n\n\r\n\r\n\n\r\r" + crlf + "\n\n\n\n\r\n\r\n", // empty lines
        sieved,
        withNul(sieved, sieved.size() / 2),
        longMiddle,
        crlf + "no end",
        std::string(200, 'z'), // one line, no part to begin
    };
    ScratchDir dir;
    const FastKernelsAgain fastAgain;
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 60)));
        WriteFile(dir.File("tiny.lst"), text);
        TStringList onePiece;
        SeenLines onePieceSeen;
        onePiece.SetText(text, {}, &onePieceSeen);
        ASSERT_EQ(*onePieceSeen.Forks, 0) << "small texts split in one piece by default";
        // A line begins after the middle: a second half or part to split.
        const std::size_t lf = text.find('\n', text.size() / 2);
        const bool laterLine = lf != std::string::npos && lf + 1 < text.size();
        const auto sameAsOnePiece = [&](const TStringList& list, const SeenLines& seen,
                                        const char* way) {
            EXPECT_EQ(list.Items(), onePiece.Items()) << way;
            EXPECT_EQ(list.Text(), onePiece.Text()) << way;
            EXPECT_EQ(list.NulLine(), onePiece.NulLine()) << way;
            EXPECT_EQ(seen.Seen, onePieceSeen.Seen) << way;
        };
        const ScopedTuning tiny(ScopedTuning::Tiny());
        for (const unsigned scalar : splitWays) {
            bytescan::RunScalar(scalar);
            SCOPED_TRACE(scalar);
            TStringList inParts;
            SeenLines inPartsSeen;
            inParts.SetText(text, {}, &inPartsSeen);
            sameAsOnePiece(inParts, inPartsSeen, "in parts");
            EXPECT_TRUE(!laterLine || *inPartsSeen.Forks > 0) << "split in parts";

            int pumps = 0;
            TStringList pumped;
            SeenLines pumpedSeen;
            pumped.SetText(
                text, [&pumps] { ++pumps; }, &pumpedSeen);
            sameAsOnePiece(pumped, pumpedSeen, "pumped");
            EXPECT_GE(pumps, onePiece.Count() / 2) << "a pump after each batch";

            for (const bool pumping : {false, true}) {
                TStringList read;
                SeenLines readSeen;
                read.LoadWholeFile(
                    dir.File("tiny.lst"), os::Writers::Refused, &readSeen, FileHolding::Pages,
                    pumping ? std::function<void()>([] {}) : std::function<void()>());
                sameAsOnePiece(read, readSeen, pumping ? "read, pumped" : "read");
                EXPECT_TRUE(!laterLine || *readSeen.Forks > 0) << "split in halves while read";
            }

            SeenLines siftedSeen;
            onePiece.Sift(siftedSeen);
            sameAsOnePiece(onePiece, siftedSeen, "sifted in halves");
        }
    }
}

namespace {
// The file the changing-file tests write: long enough to be split in parts.
std::string changingFileText() {
    std::string text;
    for (int i = 0; text.size() < 3000; ++i)
        text += "line " + std::to_string(i) + " /x\r\n";
    return text;
}
} // namespace

// A listing's lines are its bytes as they were read, whatever the file does
// afterwards: cut short, emptied or written anew while the lines live, they
// stay. Nothing holds the file once read: no mapping, at whose lost pages
// the process would end, and no lease that kept the writer waiting.
TEST(StringList, LinesOutliveTheirFileChanging) {
    ScratchDir dir;
    const std::string path = dir.File("changing.lst");
    const std::string text = changingFileText();
    const Tuning sizes[] = {Tuning{}, ScopedTuning::Tiny()}; // read whole, and split as read
    for (const Tuning& tuning : sizes)
        for (const FileHolding wanted : {FileHolding::Pages, FileHolding::Read})
            for (const bool pumping : {false, true}) {
                SCOPED_TRACE(testing::PrintToString(tuning.SplitWhileReadingBytes) +
                             (wanted == FileHolding::Pages ? " on pages" : " read") +
                             (pumping ? ", pumped" : ""));
                const ScopedTuning inForce(tuning);
                WriteFile(path, text);
                TStringList lines;
                lines.LoadWholeFile(path, os::Writers::Refused, nullptr, wanted,
                                    pumping ? std::function<void()>([] {})
                                            : std::function<void()>());
                std::filesystem::resize_file(path, text.size() / 3);
                EXPECT_EQ(lines.Items(), SplitLines(text));
                WriteFile(path, "");
                WriteFile(path, std::string(text.size(), 'w'));
                EXPECT_EQ(lines.Items(), SplitLines(text));
            }
}

namespace {
// A sieve that changes the file, once, as it sifts the first line: a writer
// at work while the split reads.
class ChangingSieve : public TLineSieve {
public:
    explicit ChangingSieve(std::function<void()> change)
        : TLineSieve('/', ':', 70), change_(std::make_shared<Change>()) {
        change_->change = std::move(change);
    }
    void Sift(std::uint32_t, std::string_view) override {
        if (!change_->done.exchange(true))
            change_->change();
    }
    std::unique_ptr<TLineSieve> Fork() const override {
        auto fork = std::make_unique<ChangingSieve>(nullptr);
        fork->change_ = change_;
        return fork;
    }
    void Join(TLineSieve&, std::uint32_t) override {}

private:
    struct Change {
        std::function<void()> change;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Change> change_; // shared with the forks
};
} // namespace

// A file that changes while it is read is refused as such, which a window
// or a report shows, and the list stays as it was: cut short, grown, or
// written anew at its size, while the split reads it (pumping, as the window
// does, or not, as the report tool does) or while it is read whole.
TEST(StringList, AFileChangedWhileReadIsRefused) {
    ScratchDir dir;
    const std::string path = dir.File("changing.lst");
    const std::string text = changingFileText();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"cut short", [&] { std::filesystem::resize_file(path, text.size() / 2); }},
        {"grown", [&] { WriteFile(path, text + "more\r\n"); }},
        {"written anew", [&] { WriteFile(path, std::string(text.size(), 'w')); }},
    };
    const struct {
        const char* how;
        bool split; // while it is read, in halves
        FileHolding wanted;
        bool pumping; // the change comes with the pump, or else with the sieve
    } ways[] = {
        {"split as read, pumped", true, FileHolding::Pages, true},
        {"split as read", true, FileHolding::Pages, false},
        {"read whole, pumped", false, FileHolding::Read, true},
    };
    for (const auto& change : changes)
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(change.what) + ", " + way.how);
            WriteFile(path, text);
            // Written an hour ago: one written anew at its size differs in its time.
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                       std::chrono::hours(1));
            const ScopedTuning inForce(way.split ? ScopedTuning::Tiny() : Tuning{});
            bool changed = false;
            const auto changeOnce = [&] {
                if (!std::exchange(changed, true))
                    change.change();
            };
            ChangingSieve sieve(way.pumping ? std::function<void()>() : changeOnce);
            TStringList lines{"earlier"};
            try {
                lines.LoadWholeFile(
                    path, os::Writers::Allowed, way.pumping ? nullptr : &sieve, way.wanted,
                    way.pumping ? std::function<void()>(changeOnce) : std::function<void()>());
                ADD_FAILURE() << "the change went unseen";
            } catch (const EFileChanged& error) {
                EXPECT_EQ(error.what(), "File \"" + path + "\" changed while it was read");
            }
            EXPECT_EQ(lines.Items(), Lines{"earlier"});
        }
}
