#pragma once

// Run-time basics the rest of the program is written against: the error kinds
// with their user-visible texts, checked fixed-width arithmetic, the integer
// conversion, and the 1-based string operations with their clamping rules.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Base of every error the program raises; what() is the text the error box shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// File errors of text reading; Code is the classic I/O error number.
class EInOutError : public Exception {
public:
    EInOutError(int code, const std::string& message) : Exception(message), Code(code) {}
    int Code;
};

// A file that changed while it was read: what was read is of no one state of
// it. The writer is at work; a later read may find it whole.
class EFileChanged : public EInOutError {
public:
    explicit EFileChanged(const std::string& message) : EInOutError(100, message) {}
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

// Raises the EInOutError that matches an errno value ("File not found", ...).
[[noreturn]] void RaiseFileError(int errnoValue);

// Checked narrowing: a value outside the target range raises ERangeError.
std::uint8_t CheckedU8(std::int64_t value);
std::uint16_t CheckedU16(std::int64_t value);

// Checked arithmetic: a result outside the type's range raises EIntOverflow.
std::uint32_t CheckedAddU32(std::uint32_t a, std::uint32_t b);
std::int32_t CheckedAddI32(std::int64_t a, std::int64_t b);
std::int32_t CheckedSubI32(std::int64_t a, std::int64_t b);
std::int32_t CheckedMulI32(std::int64_t a, std::int64_t b);

// Integer conversion: leading blanks, an optional sign, then decimal digits or
// "$", "x", "X", "0x", "0X" and hex digits, and nothing after the digits.
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToInt(std::string_view text); // raises EConvertError
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

std::string IntToStr(std::int64_t value);

// Removes leading and trailing characters of codes 0 to 32.
std::string Trim(std::string_view text);
// The same without a new string, and whether a character is trimmed.
inline bool IsTrimmedCharacter(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
// Inline: the scans of a listing trim every line.
inline std::string_view TrimmedView(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsTrimmedCharacter(text[b]))
        ++b;
    while (e > b && IsTrimmedCharacter(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}
std::string TrimLeft(std::string_view text);

// Upper-cases the letters a to z only; every other byte stays.
std::string UpperCase(std::string_view text);

// An enum value's name from a table in the enum's order; empty past its end.
template <typename Enum, std::size_t N>
constexpr std::string_view NameIn(const std::array<std::string_view, N>& names, Enum value) {
    const auto k = static_cast<std::size_t>(value);
    return k < N ? names[k] : std::string_view();
}

// Windows-1252 letters fold; nothing else is normalised.
unsigned char AnsiUpperChar(unsigned char c);
bool AnsiSameText(std::string_view a, std::string_view b);
std::string AnsiUpperCase(std::string_view text);

// The basic 1-based string operations.
std::string Copy(std::string_view s, std::int64_t index, std::int64_t count);
// 0 to 15 for a hexadecimal digit, -1 for anything else.
int HexDigitValue(char c);
// The same without a new string.
std::string_view CopyView(std::string_view s, std::int64_t index, std::int64_t count);
void Delete(std::string& s, std::int64_t index, std::int64_t count);
void Insert(std::string_view piece, std::string& s, std::int64_t index);
// As std::string_view::find from from on, many bytes at a time where the
// processor offers it (bytescan::FindText): for searches of a whole listing.
std::size_t FindText(std::string_view text, std::string_view part, std::size_t from);

// 1-based position of the first occurrence of sub in s, 0 when absent.
std::size_t Pos(std::string_view sub, std::string_view s);
std::string StringOfChar(char c, std::int64_t count);

// File-name helpers. '\' and ':' end a folder name as '/' does, so
// Windows-style paths work everywhere; an added delimiter is the system's own
// (PathDelim: '\' on Windows).
bool IsPathDelimiter(char c);
std::string ExtractFileExt(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
bool FileExists(const std::string& path);
std::string GetCurrentDir();

// Our bytes are Windows-1252 characters; UTF-8 for the formats that need it.
std::string Windows1252ToUtf8(std::string_view text);
// Text of mixed origin (our bytes beside paths and command-line arguments,
// which are UTF-8) as UTF-8: what is valid UTF-8 already stays, every other
// byte is read as Windows-1252.
std::string MixedToUtf8(std::string_view text);
// UTF-8 as our bytes; nothing when it is no valid UTF-8 or holds a character
// Windows-1252 has not.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);
