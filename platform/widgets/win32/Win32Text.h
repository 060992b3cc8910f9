#pragma once

// Our texts are bytes; on screen each byte is one Windows-1252 character.

#include <string>

std::wstring Widen(const std::string& bytes); // Windows-1252 bytes to UTF-16
std::string Narrow(const std::wstring& text); // UTF-16 to Windows-1252, '?' for others
std::wstring WidenUtf8(const std::string& utf8);
std::string NarrowUtf8(const std::wstring& text);
