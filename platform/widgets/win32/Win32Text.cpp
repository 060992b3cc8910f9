// Our bytes on Win32: each one Windows-1252 character, one UTF-16 unit; and
// UTF-8, which paths are in behind Os.h.

#include "Win32Text.h"

#include "Win32Native.h"

#include "platform/core/Windows1252.h"

// Turns byte strings into UTF-16 and back, as Windows-1252 or as UTF-8. Widen needs no measuring,
// since each byte gives one unit; the UTF-8 pair first asks the API for the length, then converts
// into a string of that size.
std::wstring Widen(const std::string& bytes) {
    std::wstring text(bytes.size(), L'\0');
    Windows1252ToUtf16(bytes, text.data());
    return text;
}

std::string Narrow(const std::wstring& text) {
    return Utf16ToWindows1252(std::wstring_view(text));
}

std::wstring WidenUtf8(const std::string& utf8) {
    // The API treats a length of zero as an error, so empty text returns before it.
    if (utf8.empty())
        return {};
    // With no buffer the call only counts units: the two bytes C3 A9 give 1.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string NarrowUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}
