// The code part's lexer and line parser, and the decoder's wide looks, each
// against its plain twin.

#include "analysis/code/CodeLine.h"
#include "platform/core/ByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the kernels' plain twins while it lives.
class PlainKernels {
public:
    // The choice of plain or wide kernels is shared state that outlives a single call, so it is
    // tied to a scope: leaving the block, even through a failed ASSERT, puts back the wide kernels
    // with RunScalar(0). Two of these must not nest, because the inner one's end would also cancel
    // the outer one's choice.
    explicit PlainKernels(unsigned kernels) { bytescan::RunScalar(kernels); }
    ~PlainKernels() { bytescan::RunScalar(0); }
};

const CodeRules& rulesOf(DeviceFamily family) {
    return RulesOf(family).code;
}

} // namespace

TEST(CodeLexer, NumbersInEveryFormTheListingWrites) {
    // The digit count decides what is refused, not the value: 1000000000000000000 would fit in 64
    // bits, but its 19 digits are one too many. A prefix without digits after it is no number, and
    // neither is a number with anything left over, such as 12a.
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"12", 12},
        {"0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"$1F", 0x1F},
        {"$", std::nullopt},
        {"$G", std::nullopt},
        {"0x", std::nullopt},
        {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFu}, // 16 hex digits
        {"0x1FFFFFFFFFFFFFFFF", std::nullopt},       // 17
        {"999999999999999999", 999999999999999999u}, // 18 digits
        {"1000000000000000000", std::nullopt},       // 19
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code::anyNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(code::isDigits("0123"));
    EXPECT_FALSE(code::isDigits(""));
    EXPECT_FALSE(code::isDigits("1a"));
}

TEST(CodeLexer, OperandsAndTheSymbolInside) {
    // Operands are cut at commas and trimmed, and a semicolon ends the list. Parentheses around
    // the whole list go, as in (R4, PC), while those belonging to one operand stay, as do square
    // brackets. A ninth operand is dropped without failing the split.
    const struct {
        const char* text;
        std::vector<std::string> operands;
    } cases[] = {
        {"\t_x+0, 1", {"_x+0", "1"}},
        {"R2, R2, #lo_addr(_Count+0)", {"R2", "R2", "#lo_addr(_Count+0)"}},
        {"(R4, PC)", {"R4", "PC"}},
        {"W0, [W1]", {"W0", "[W1]"}},
        {"_a ; comment, b", {"_a"}},
        {"", {}},
        {"1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7", "8"}}, // at most eight
    };
    for (const auto& c : cases) {
        const Operands o = code::splitOperands(c.text);
        std::vector<std::string> got;
        for (std::size_t k = 0; k < o.count; ++k)
            got.emplace_back(o.item(k));
        EXPECT_EQ(got, c.operands) << c.text;
    }
    // One leading #, one address wrapper and a +0 are peeled off, each at most once. An offset
    // other than zero is part of the result, so _f+2 stays as it is, and a wrapper that is never
    // closed leaves the text whole.
    const struct {
        const char* operand;
        const char* symbol;
    } symbols[] = {
        {"_f+0", "_f"},
        {"#lo_addr(_f+0)", "_f"},
        {"hi_addr(_f)", "_f"},
        {"higher_addr(_f+0)", "_f"},
        {"#highest_addr(_f)", "_f"},
        {"_f+2", "_f+2"},
        {"##_f", "#_f"},
        {"lo_addr(_f", "lo_addr(_f"},
    };
    for (const auto& s : symbols)
        EXPECT_EQ(code::symbolOf(s.operand), s.symbol) << s.operand;
}

TEST(CodeLine, ShapesAndFaults) {
    using enum DeviceFamily;
    // The size is in the family's own units, so eight digits make 4 on Pic18 but 2 on Avr. An
    // empty mnemonic column means data where the family has literal pools; on Pic18 the same two
    // tabs still lead to an instruction. For the faults, 0x00100x0012 reads as the address 0x00100
    // with no blank behind it, and the 17-digit address is too long for 64 bits.
    const struct {
        DeviceFamily family;
        const char* line;
        const char* fault; // nullptr: a code or data line
        std::uint64_t address, value;
        std::uint32_t size;
        bool data;
    } cases[] = {
        {Pic18, "0x0008\t0xEF02F000  \tGOTO\t_main", nullptr, 0x8, 0xEF02F000, 4, false},
        {Pic18, "0x0010\t0x0012  \t;data", nullptr, 0x10, 0x12, 2, true},
        {Pic18, "0x0010\t0x0012", nullptr, 0x10, 0x12, 2, true},
        {Pic18, "0x0010\t0x0012 \t18", nullptr, 0x10, 0x12, 2, true},
        {Arm, "0x0100\t0x00000000\t\t_x", nullptr, 0x100, 0, 4, true}, // a literal pool's word
        {Pic18, "0x0100\t0x0000\t\tNOP", nullptr, 0x100, 0, 2, false}, // no pools here
        {Avr, "0x0100\t0x940E0000\tCALL\t_f", nullptr, 0x100, 0x940E0000, 2, false},
        {MidRange8, "0x0004\t0x2804\tGOTO\t4", nullptr, 4, 0x2804, 1, false},
        {Pic16Bit, "0x0200\t0x070001\tRCALL\t_f", nullptr, 0x200, 0x070001, 2, false},
        {Pic18, "0x\t0x0012", "address", 0, 0, 0, false},
        {Pic18, "0x12345678901234567\t0x0012", "address", 0, 0, 0, false},
        {Pic18, "0x0010 0012", "no opcode after the address", 0, 0, 0, false},
        {Pic18, "0x00100x0012", "no opcode after the address", 0, 0, 0, false},
        {Pic18, "0x0010\t0x00G2", "opcode", 0, 0, 0, false},
        {Pic18, "0x0010\t0x", "opcode", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Every line is parsed twice, without a limit and with one. The loop value serves just as
        // a yes or no; the limit really passed is worked out from the padded copy.
        for (const char* limit : {static_cast<const char*>(nullptr), c.line + 4096}) {
            const std::string line = c.line;
            const std::string padded = line + std::string(64, ' '); // room to read wide
            // The view stops at the line's own length although the string goes on for 64 spaces.
            // The parser may read those through the limit, but they must not change the result.
            const code::CodeLine l = code::parseCodeLine(
                rulesOf(c.family), std::string_view(padded).substr(0, line.size()), true,
                limit ? padded.data() + padded.size() : nullptr);
            // A faulty line is judged by its fault text alone. The zeros in its row are fillers
            // and are not compared.
            if (c.fault) {
                ASSERT_NE(l.fault, nullptr);
                EXPECT_STREQ(l.fault, c.fault);
                continue;
            }
            ASSERT_EQ(l.fault, nullptr);
            EXPECT_EQ(l.address, c.address);
            EXPECT_EQ(l.value, c.value);
            EXPECT_EQ(l.size, c.size);
            EXPECT_EQ(l.data, c.data);
        }
    }
}

TEST(CodeLine, ReferencesAndLabels) {
    std::string_view file, text;
    std::uint32_t number = 0;
    // Blanks around the number and the source text are dropped, so the three spaces before x and
    // the two at the end do not count.
    ASSERT_TRUE(code::parseReference(";Main.c,12 ::   x = 1;  ", file, number, text));
    EXPECT_EQ(file, "Main.c");
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(text, "x = 1;");
    ASSERT_TRUE(code::parseReference(";Main.c, 7 :: ", file, number, text));
    EXPECT_EQ(number, 7u);
    // Each of these misses one requirement: the double colon, a numeric line, a short enough
    // number, or the whole shape. 1234567890 would fit in 32 bits, so here too it is the length
    // that is refused.
    for (const char* no :
         {";Main.c,12 : x", ";Main.c,x :: y", ";Main.c,1234567890 :: y", "; end of _main"})
        EXPECT_FALSE(code::parseReference(no, file, number, text)) << no;
    // The first argument is the line as it stands and the second its trimmed form. Passing both
    // lets an indented label be told from one in the first column, which is what counts as a code
    // label.
    EXPECT_TRUE(code::isCodeLabel("_main:", "_main:"));
    EXPECT_FALSE(code::isCodeLabel(" _main:", "_main:"));
    EXPECT_FALSE(code::isCodeLabel("a b:", "a b:"));
    EXPECT_FALSE(code::isCodeLabel(":", ":"));
}

// The wide looks give what their plain twins give, whatever the bytes and
// wherever the readable text ends.
TEST(DecoderKernels, EachEqualsItsPlainTwin) {
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(11);
    // The letters mix hex digits, name characters, separators and two bytes above 0x7F, which are
    // negative where char is signed and would expose a comparison that forgets it.
    const std::string alphabet = "0123456789abcdefABCDEFxXgG_TOSPCL .\t,?$;:()#\x80\xff";
    for (int round = 0; round < 4000; ++round) {
        // The text, then bytes the wide looks may read but must not count.
        std::string buffer(random() % 80 + 80, ' ');
        for (char& c : buffer)
            c = alphabet[random() % alphabet.size()];
        // The size is at most 79 and the buffer at least 80 bytes, so there is always some random
        // text behind the end. A kernel that counts it will differ from its twin sooner or later.
        const std::size_t size = random() % 80;
        // An empty text starts at 0, which also avoids a remainder by zero. Otherwise the start
        // lies before the end, at varying alignments.
        const std::size_t from = size == 0 ? 0 : random() % size;
        const char* const begin = buffer.data() + from;
        const char* const end = buffer.data() + size;
        const std::string_view rest(begin, static_cast<std::size_t>(end - begin));
        SCOPED_TRACE(std::string(rest));
        const char* const bufferEnd = buffer.data() + buffer.size();
        // The three limits leave no room, up to eight bytes, and the whole buffer, so that a
        // kernel has to give the same answer whether or not it can load a full block.
        for (const char* limit : {end, std::min(end + 8, bufferEnd), bufferEnd}) {
            EXPECT_EQ(bytescan::HexDigitsAt(begin, end, limit),
                      bytescan::HexDigitsAtPlain(begin, end));
            for (bool dotted : {false, true}) {
                const bytescan::PackedWord fast = bytescan::WordAt(begin, end, limit, dotted);
                const bytescan::PackedWord plain = bytescan::WordAtPlain(begin, end, dotted);
                EXPECT_EQ(fast.key, plain.key);
                EXPECT_EQ(fast.length, plain.length);
            }
            EXPECT_EQ(bytescan::NamesSomething(rest, limit), bytescan::NamesSomethingPlain(rest));
            // Masks are asked for only up to MostMasked bytes; longer texts still go through the
            // three comparisons above.
            if (rest.size() <= bytescan::MostMasked) {
                const bytescan::NameMasks fast = bytescan::NamesIn(rest, limit);
                const bytescan::NameMasks plain = bytescan::NamesInPlain(rest);
                EXPECT_EQ(fast.Names, plain.Names);
                EXPECT_EQ(fast.Starts, plain.Starts);
                EXPECT_EQ(bytescan::BytesIn(rest, limit, {'.', ',', '?'}),
                          bytescan::BytesInPlain(rest, {'.', ',', '?'}));
            }
        }
    }
}

// A mnemonic's key is the one its table names it by, read either way; past
// MostPacked bytes it names none, and ARM's ends at its dot.
TEST(DecoderKernels, MnemonicKeysAsTheTablesWriteThem) {
    const std::string room(64, ' ');
    for (const char* word : {"B", "bl", "CALL", "RETFIE", "Rcall", "EICALL", "DERETXX", "MOVWF"}) {
        // Zero leaves the wide reading on, and CodeLines switches it to the plain one, so each
        // word is checked against the same key both ways.
        for (unsigned scalar : {0u, unsigned{bytescan::CodeLines}}) {
            PlainKernels plain(scalar);
            const std::string text = std::string(word) + "\t_x" + room;
            const char* limit = text.data() + text.size();
            const Mnemonic m = code::mnemonicOf(rulesOf(DeviceFamily::Pic18), text, limit);
            EXPECT_EQ(m.key, MnemonicKey(word)) << word;
            EXPECT_EQ(m.word, word);
        }
    }
    // Eight letters are too many to pack, so the key is 0, while the seven of DERETXX above still
    // get one.
    EXPECT_EQ(MnemonicKey("CALLWXYZ"), 0u);
    // The same text gives two keys: ARM cuts at the dot and finds BL, Pic18 keeps BL.W whole. The
    // word keeps its suffix in the ARM case, so key and word can differ.
    const std::string dotted = "BL.W\t_f" + room;
    const Mnemonic arm =
        code::mnemonicOf(rulesOf(DeviceFamily::Arm), dotted, dotted.data() + dotted.size());
    EXPECT_EQ(arm.key, MnemonicKey("BL"));
    EXPECT_EQ(arm.word, "BL.W");
    const Mnemonic pic = code::mnemonicOf(rulesOf(DeviceFamily::Pic18), dotted);
    EXPECT_EQ(pic.key, MnemonicKey("BL.W"));
}
