#pragma once

// Four small routines on byte strings with 1-based positions.

#include <cstdint>
#include <string>
#include <string_view>

// Removes every leading and every trailing double quote.
std::string StripQuotes(std::string_view text);

// The characters from position first to position last, both included.
std::string CopyRange(std::string_view text, std::int32_t first, std::int32_t last);

// Position of the first occurrence of sought in text at or after start, or 0.
// A start below 1 searches from the first character.
std::int32_t PosFrom(std::string_view sought, std::string_view text, std::int32_t start);

// Writes text into line from column onward (column 0 counts as 1), padding the
// line with blanks up to that column.
void PlaceAt(std::string_view text, std::string& line, std::uint16_t column);
