#pragma once

// What the compiler's log states: the ROM line ("USED ROM (bytes): 4028 (47%)
// FREE ROM (bytes): 4164 (53%)") and the RAM line, read by one rule.

#include "platform/core/Classes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The figure after the first ":" at or after from in line: blanks and tabs
// skipped, then at most 18 digits, which always fit 64 bits. More digits, or
// none, is no figure.
std::optional<std::uint64_t> LogFigureAfter(std::string_view line, std::size_t from);

// The log's figures when its first "USED ROM" line also states the free ROM.
struct RomCapacity {
    std::uint64_t Used = 0;
    std::uint64_t Free = 0;
    double PercentUsed() const;
};

// The log's RAM figure: "Used RAM (bytes): 13 (4%)  Free RAM (bytes): 339
// (96%)" on 8-bit devices, "Static RAM (bytes): 1539   Dynamic RAM (bytes):
// 129533" on the others.
struct LogRam {
    std::string Label; // "Used RAM" or "Static RAM", as the log writes it
    std::uint64_t Used = 0;
    std::optional<std::uint64_t> Free; // the "Free RAM" or "Dynamic RAM" figure
    std::string FreeLabel;             // "Free RAM" or "Dynamic RAM" as written
};

// The figure of one log line, if it states one.
std::optional<LogRam> LogRamOfLine(std::string_view line);
// The figure of the first log line that states one.
std::optional<LogRam> FindLogRam(const TStringList& logLines);

// Whether the log beside the listing states the ROM it counts.
enum class LogState { Missing, NoFigure, Stated };

// What the log states, read once per reload.
struct LogFigures {
    LogState State = LogState::Missing;
    std::optional<std::string> SizeUnit; // as its "USED ROM" line writes it, upper-cased
    std::optional<RomCapacity> Capacity;
    std::optional<LogRam> Ram;
};

// Raises the file errors, and ERangeError for a position beyond 65535.
LogFigures ReadLogFigures(const std::string& logPath);
