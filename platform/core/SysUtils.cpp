/*
 * Provides checked integer arithmetic, integer parsing, 1-based string editing, file-name
 * splitting and conversion between Windows-1252 and UTF-8. Several functions are thin layers over
 * a shared core: StrToInt and StrToIntDef over TryStrToInt, the signed arithmetic over checkedI32,
 * Copy over CopyView, and both decoders of UTF-8 over utf8Sequence. The only shared data is the
 * upper-case table, built at start-up and constant afterwards. It works byte by byte, so folding
 * UTF-8 text with it would damage multi-byte characters.
 */
#include "SysUtils.h"

#include "ByteScan.h"
#include "Os.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <iterator>

// An errno value without a case of its own, 0 included, is raised as the read error with code 100.
void RaiseFileError(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        throw EInOutError(2, "File not found");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        throw EInOutError(3, "Path not found");
    case EMFILE:
    case ENFILE:
        throw EInOutError(4, "Too many open files");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
        throw EInOutError(5, "File access denied");
    case ENOSPC:
        throw EInOutError(101, "Disk write error");
    default:
        throw EInOutError(100, "Disk read error");
    }
}

std::uint8_t CheckedU8(std::int64_t value) {
    if (value < 0 || value > UINT8_MAX)
        throw ERangeError();
    return static_cast<std::uint8_t>(value);
}

std::uint16_t CheckedU16(std::int64_t value) {
    if (value < 0 || value > UINT16_MAX)
        throw ERangeError();
    return static_cast<std::uint16_t>(value);
}

std::uint32_t CheckedAddU32(std::uint32_t a, std::uint32_t b) {
    std::uint32_t sum = a + b;
    // Unsigned addition wraps modulo 2^32, and the sum is below a exactly when it did: 0xFFFFFFFF
    // + 2 gives 1.
    if (sum < a)
        throw EIntOverflow();
    return sum;
}

static std::int32_t checkedI32(std::int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw EIntOverflow();
    return static_cast<std::int32_t>(value);
}

// The sum is formed in 64 bits and then checked, so 2147483647 + 1 raises instead of wrapping.
// Unlike CheckedMulI32, this does not check the operands themselves; they must be small enough for
// the 64-bit sum to hold.
std::int32_t CheckedAddI32(std::int64_t a, std::int64_t b) {
    return checkedI32(a + b);
}
std::int32_t CheckedSubI32(std::int64_t a, std::int64_t b) {
    return checkedI32(a - b);
}

std::int32_t CheckedMulI32(std::int64_t a, std::int64_t b) {
    // Operands come from 32-bit values, so the 64-bit product cannot wrap.
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX)
        throw EIntOverflow();
    return checkedI32(a * b);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// value is written only on success, so a caller's earlier value survives a refused text.
bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Reached with nothing left for an empty text, for blanks or a sign alone, and for a bare
    // prefix such as "$" or "0x".
    if (i == n)
        return false; // no digits at all
    if (hex) {
        std::uint32_t bits = 0;
        int significant = 0;
        for (; i < n; ++i) {
            int d = HexDigitValue(text[i]);
            if (d < 0)
                return false;
            // Counts digits from the first nonzero one, so leading zeros are free: "$0000000001"
            // is 1, while "$100000000" has nine significant digits and is refused before bits
            // would lose its top.
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return false;
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        // The digits give the 32 bits of a signed number; a sign negates it.
        std::uint32_t result = negative ? (0u - bits) : bits;
        // "$FFFFFFFF" becomes -1 and "-$FFFFFFFF" becomes 1. Negating in unsigned arithmetic keeps
        // "-$80000000" defined.
        value = static_cast<std::int32_t>(result);
        return true;
    }
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit keeps magnitude far from 64-bit overflow however long the text
        // is. The bound is one above INT32_MAX because "-2147483648" is valid; the same digits
        // without the minus are refused below.
        if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1)
            return false;
    }
    std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

static bool isTrimmed(char c) {
    return IsTrimmedCharacter(c);
}

std::string TrimLeft(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && isTrimmed(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string Trim(std::string_view text) {
    return std::string(TrimmedView(text));
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

namespace {
// Starts from the identity, so a byte without an upper-case partner maps to itself. The accented
// letters lie 0x20 above their capitals, as ASCII letters do: 0xE9 (é) becomes 0xC9 (É).
std::array<unsigned char, 256> makeAnsiUpper() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = static_cast<unsigned char>(c - 32);
    // Windows-1252 letters outside ASCII: š œ ž ÿ and à..þ (but not ÷).
    table[0x9A] = 0x8A;
    table[0x9C] = 0x8C;
    table[0x9E] = 0x8E;
    // Subtracting 0x20 from 0xFF would give 0xDF, which is ß, so ÿ has its own entry and the loop
    // below ends at 0xFE.
    table[0xFF] = 0x9F;
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            table[c] = static_cast<unsigned char>(c - 0x20);
    return table;
}
// Initialization order between source files is not fixed, so no static object elsewhere may depend
// on case folding in its own initializer.
const std::array<unsigned char, 256> ansiUpper = makeAnsiUpper();
} // namespace

unsigned char AnsiUpperChar(unsigned char c) {
    return ansiUpper[c];
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ansiUpper[static_cast<unsigned char>(a[i])] !=
            ansiUpper[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

std::string AnsiUpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(ansiUpper[static_cast<unsigned char>(c)]);
    return result;
}

// The result points into s and must not outlive it. An index below 1 moves to 1 without shortening
// count: index -1 and count 3 on "hello" give "hel".
std::string_view CopyView(std::string_view s, std::int64_t index, std::int64_t count) {
    const auto len = static_cast<std::int64_t>(s.size());
    if (index < 1)
        index = 1;
    if (index > len || count < 0)
        return {};
    // Comparing with what is left avoids adding index and count, which could overflow when a
    // caller passes a huge count to mean "the rest". On "hello", index 4 and count 10 are cut to 2
    // characters, "lo".
    if (count > len - index + 1)
        count = len - index + 1;
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

std::string Copy(std::string_view s, std::int64_t index, std::int64_t count) {
    return std::string(CopyView(s, index, count));
}

// Unlike CopyView, an index below 1 is not moved to 1 but deletes nothing. A count past the end is
// cut: index 4 and count 10 turn "hello" into "hel".
void Delete(std::string& s, std::int64_t index, std::int64_t count) {
    const auto len = static_cast<std::int64_t>(s.size());
    if (len == 0 || index < 1 || index > len || count <= 0)
        return;
    if (count > len - index + 1)
        count = len - index + 1;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// An index outside the text is moved to the nearer end: 0 inserts in front, and 99 on a short text
// appends.
void Insert(std::string_view piece, std::string& s, std::int64_t index) {
    if (piece.empty())
        return;
    const auto len = static_cast<std::int64_t>(s.size());
    if (index < 1)
        index = 1;
    if (index > len + 1)
        index = len + 1;
    s.insert(static_cast<std::size_t>(index - 1), piece);
}

std::size_t Pos(std::string_view sub, std::string_view s) {
    // find would report an empty text at offset 0, which would come out as position 1; here it
    // counts as absent.
    if (sub.empty())
        return 0;
    std::size_t at = s.find(sub);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string StringOfChar(char c, std::int64_t count) {
    // The test also keeps a negative count from turning into an enormous size.
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

bool IsPathDelimiter(char c) {
    return c == '/' || c == '\\' || c == ':';
}

// Searches backwards and stops at a delimiter, so a dot in a folder name does not count: "a.b/c"
// has no extension, "x.tar.gz" has ".gz". The dot is part of the result, and a name such as
// ".profile" is all extension.
std::string ExtractFileExt(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (c == '.')
            return std::string(path.substr(i - 1));
        if (IsPathDelimiter(c))
            break;
    }
    return {};
}

std::string ExtractFileName(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathDelimiter(path[i - 1]))
            return std::string(path.substr(i));
    return std::string(path);
}

// ext is appended as given, so it has to bring its own dot. Without an extension in the last name
// it is simply added: "a.b/c" with ".txt" becomes "a.b/c.txt".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    for (std::size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (c == '.')
            return std::string(path.substr(0, i - 1)) + std::string(ext);
        if (IsPathDelimiter(c))
            break;
    }
    return std::string(path) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // An empty path becomes the delimiter alone. A path ending in ':' still gets one, although
    // IsPathDelimiter accepts ':'.
    if (result.empty() || (result.back() != '/' && result.back() != PathDelim))
        result += PathDelim;
    return result;
}

bool FileExists(const std::string& path) {
    if (path.empty())
        return false;
    const FileKind kind = os::FactsOfPath(path).Kind;
    // Everything present that is not a folder counts, not just regular files.
    return kind != FileKind::Missing && kind != FileKind::Folder;
}

std::string GetCurrentDir() {
    return os::CurrentFolder();
}

std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
    return bytescan::FindText(text, part, from);
}

namespace {
// The length of the valid UTF-8 sequence of two or more bytes at text[i],
// with its code point; 0 when there is none.
std::size_t utf8Sequence(std::string_view text, std::size_t i, unsigned& code) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned lead = at(0);
    std::size_t length = 0;
    unsigned low = 0x80, top = 0xBF; // the second byte's range
    // The lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms. The
    // narrowed second-byte ranges refuse further overlong forms (after 0xE0 and 0xF0), surrogates
    // (after 0xED) and code points above U+10FFFF (after 0xF4).
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        top = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        top = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The size test must come before at(1), which would otherwise read past the end of a cut-off
    // sequence.
    if (length == 0 || i + length > text.size() || at(1) < low || at(1) > top)
        return 0;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. For C3 A9,
    // 0xC3 leaves 3, and 3 << 6 joined with 0x29 gives 0xE9. When a later byte fails, code is left
    // half built, so it counts only with a nonzero length.
    code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(k) & 0x3F);
    }
    return length;
}
} // namespace

std::string MixedToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        std::size_t length = utf8Sequence(text, i, code);
        // An ASCII byte and a byte that starts no valid sequence both come back as 0, and either
        // moves on by one byte. A lone 0xE9 is thus converted to C3 A9, while a C3 A9 already
        // there is kept, even if it was meant as two Windows-1252 characters.
        if (length == 0)
            length = 1;
        if (length == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
            out += Windows1252ToUtf8(text.substr(i, 1));
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        // ASCII skips the decoder and keeps length 1. For other bytes the assignment inside the
        // condition sets the length, and 0 ends the conversion.
        if (code >= 0x80 && (length = utf8Sequence(text, i, code)) == 0)
            return std::nullopt;
        i += length;
        // The range test comes before the cast, which would drop the upper bits: U+10041 would
        // turn into U+0041, the letter A.
        const std::optional<char> byte =
            code <= 0xFFFF ? Windows1252Byte(static_cast<char16_t>(code)) : std::nullopt;
        if (!byte)
            return std::nullopt;
        out += *byte;
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t i = 0;
    while (i < text.size()) {
        // Most text is ASCII, which stays as it is.
        std::size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        out.append(text.substr(i, ascii - i));
        if (ascii == text.size())
            break;
        i = ascii + 1;
        const auto b = static_cast<unsigned char>(text[ascii]);
        const unsigned code = Windows1252Char(b);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // The euro sign, byte 0x80, is U+20AC and becomes E2 82 AC. Three bytes are the most
            // needed, as every Windows-1252 character lies below U+10000.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}
