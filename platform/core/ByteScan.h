#pragma once

// Every kernel that looks at many bytes at once lives here, beside its plain
// twin that looks at one at a time. The plain twins are the reference: a
// kernel told to run scalar runs its twin, which the tests and the fuzz
// targets use to run both ways and compare, and the benchmarks to measure
// what each kernel earns.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bytescan {

// The kernels, one bit each.
enum Kernel : unsigned {
    LineEnds = 1u << 0,   // the split: line ends sixteen bytes at a time
    CodeLines = 1u << 2,  // a code line's hex digits, mnemonic and names
    RamNames = 1u << 3,   // the names in RAM's scan of the code
    SafeText = 1u << 4,   // a report's text made safe for terminals
    TextSearch = 1u << 5, // FindText over a whole listing
    AllKernels = ~0u,
};

// From now on the kernels in kernels run their plain twins, the others their
// fast way; 0, the default, runs every kernel fast.
void RunScalar(unsigned kernels);
// Whether kernel runs its plain twin.
bool Scalar(Kernel kernel);

// ---- the listing's lines (the split) ----

// A split reads its text in blocks of this many bytes.
inline constexpr std::size_t LineBlockBytes = 64;

// What a block holds, a bit per byte (bit i for the block's byte i).
struct LineBlock {
    // A CR, or a LF that follows no CR: the LF of a CR LF ends no line of
    // its own, also where the CR ended the block before.
    std::uint64_t Ends;
    std::uint64_t Nuls;
    // A sieve's two bytes and tabs; 0 where no sieve looks.
    std::uint64_t Anywhere;
    std::uint64_t Marked;
    std::uint64_t Tabs;
};

// What a split looks for besides line ends and NULs, and what it carries
// from one block to the next.
struct LineScan {
    bool Sifting = false; // whether to look for the sieve's bytes and tabs
    char Anywhere = '\0';
    char Marked = '\0';
    bool CrBefore = false; // whether the byte before the next block is a CR
};

// Marks the count whole blocks that begin at bytes into blocks, in order,
// and carries scan's CrBefore past them. Sixteen bytes at a time (LineEnds)
// unless told to run scalar, else one at a time. (Thirty-two at a time with
// AVX2 earned nothing measurable on two processors, and went.)
void MarkLineBlocks(const char* bytes, std::size_t count, LineScan& scan, LineBlock* blocks);

// ---- code lines (the decoder) ----
// Each of these takes limit, how far the text around what it looks at can be
// read: the fast way reads sixteen bytes at a time where they can be read.

// How many hex digits stand from p on, up to end (CodeLines).
std::size_t HexDigitsAt(const char* p, const char* end, const char* limit);
std::size_t HexDigitsAtPlain(const char* p, const char* end);

// A word from begin up to its first blank (or end): its length, and its
// first bytes (up to a dot where dotted: ARM's "B.W") packed upper case into
// one key, their count in the top byte; 0 for more than MostPacked bytes
// (CodeLines).
inline constexpr std::size_t MostPacked = 7;
struct PackedWord {
    std::uint64_t key = 0;
    std::size_t length = 0;
};
PackedWord WordAt(const char* begin, const char* end, const char* limit, bool dotted);
PackedWord WordAtPlain(const char* begin, const char* end, bool dotted);

// Whether text can name a routine or the stack or PC registers: it holds a
// "_", a "TOS" or a "PCL" (CodeLines).
bool NamesSomething(std::string_view text, const char* limit);
bool NamesSomethingPlain(std::string_view text);

// The names in a text of at most 64 bytes (RamNames): bit k of Names where
// byte k is a name's (a letter, a digit, "_", "?" or "$"), of Starts where a
// name begins (a name's byte after none) with no digit.
inline constexpr std::size_t MostMasked = 64;
struct NameMasks {
    std::uint64_t Names = 0;
    std::uint64_t Starts = 0;
};
NameMasks NamesIn(std::string_view text, const char* limit);
NameMasks NamesInPlain(std::string_view text);

// Bit k where byte k of a text of at most 64 bytes is bytes[n], for each n
// (RamNames).
using ThreeMasks = std::array<std::uint64_t, 3>;
ThreeMasks BytesIn(std::string_view text, const char* limit, const std::array<char, 3>& bytes);
ThreeMasks BytesInPlain(std::string_view text, const std::array<char, 3>& bytes);

// ---- texts (reports, conversions) ----

// A text made safe for terminals (SafeText): every control byte (below 0x20
// but the line feed, 0x7F, and the five bytes Windows-1252 leaves undefined,
// which would become C1 controls) becomes "?". Sixteen bytes at a time where
// none of them is a control byte or beyond ASCII, which nearly all of a
// report is. Returns whether it saw a byte of 0x80 or above.
bool MaskControlBytes(char* bytes, std::size_t size);
// As std::string_view::find from from on, a byte pair sixteen at a time
// where the processor offers it (TextSearch): for searches of a whole listing.
std::size_t FindText(std::string_view text, std::string_view part, std::size_t from);

} // namespace bytescan
