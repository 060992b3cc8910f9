/*
 * Reads memory figures out of the text of a log. ReadLogFigures makes one pass, offering lines to
 * LogRamOfLine until one yields a RAM figure and keeping the first used-ROM line, which it takes
 * apart after the pass. Both get their numbers through LogFigureAfter, and both search upper-cased
 * text, so the case of the labels in the log does not matter.
 */
#include "LogFigures.h"

#include "platform/core/SysUtils.h"
#include "project/ProjectFiles.h"

namespace {
constexpr std::size_t MaxFigureDigits = 18;
} // namespace

std::optional<std::uint64_t> LogFigureAfter(std::string_view line, std::size_t from) {
    std::size_t at = line.find(':', from);
    if (at == std::string_view::npos)
        return std::nullopt;
    ++at;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
        // Tested before the digit is added: an 18-digit number passes, and a nineteenth digit
        // rejects the whole figure rather than cutting it short.
        if (digits == MaxFigureDigits)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(line[at] - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

double RomCapacity::PercentUsed() const {
    const std::uint64_t all = Used + Free;
    // An empty capacity would divide by zero, so it counts as 0. With 4028 used and 4164 free the
    // result is 100 * 4028 / 8192, about 49.2.
    return all == 0 ? 0.0 : 100.0 * static_cast<double>(Used) / static_cast<double>(all);
}

std::optional<LogRam> LogRamOfLine(std::string_view line) {
    // Offsets found in this copy also cut the labels out of line, so the two must keep the same
    // length.
    const std::string upper = UpperCase(line);
    for (std::string_view label : {"USED RAM", "STATIC RAM"}) {
        const std::size_t at = upper.find(label);
        if (at == std::string::npos)
            continue;
        const std::optional<std::uint64_t> used = LogFigureAfter(upper, at + label.size());
        if (!used)
            continue;
        LogRam ram;
        ram.Label.assign(line.substr(at, label.size()));
        ram.Used = *used;
        for (std::string_view freeLabel : {"FREE RAM", "DYNAMIC RAM"}) {
            // The search starts behind the used label, so a free label earlier in the line is not
            // paired with it.
            const std::size_t freeAt = upper.find(freeLabel, at + label.size());
            if (freeAt == std::string::npos)
                continue;
            if (auto free = LogFigureAfter(upper, freeAt + freeLabel.size())) {
                ram.Free = *free;
                ram.FreeLabel.assign(line.substr(freeAt, freeLabel.size()));
                break;
            }
        }
        return ram;
    }
    return std::nullopt;
}

std::optional<LogRam> FindLogRam(const TStringList& logLines) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(logLines.Count()); ++i)
        if (auto ram = LogRamOfLine(logLines[i]))
            return ram;
    return std::nullopt;
}

namespace {
// The figure after label's ":" in line.
std::optional<std::uint64_t> figureAfter(std::string_view line, std::string_view label) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    return LogFigureAfter(line, at + label.size());
}
} // namespace

LogFigures ReadLogFigures(const std::string& logPath) {
    LogFigures figures;
    if (!PathExists(logPath))
        return figures;
    figures.State = LogState::NoFigure;
    std::optional<std::string> romLine;
    // One pass: the first "USED ROM" line and the first RAM figure.
    ForEachLogLine(logPath, [&](const std::string& line) {
        if (!figures.Ram)
            figures.Ram = LogRamOfLine(line);
        if (!romLine && IsUsedRomLine(line))
            romLine = UpperCase(line);
        return !(romLine && figures.Ram);
    });
    if (!romLine)
        return figures;
    figures.SizeUnit = SizeUnitOf(*romLine);
    auto used = figureAfter(*romLine, "USED ROM");
    auto free = figureAfter(*romLine, "FREE ROM");
    // One figure without the other leaves the state at NoFigure, though SizeUnit is already set.
    if (used && free) {
        figures.Capacity = RomCapacity{*used, *free};
        figures.State = LogState::Stated;
    }
    return figures;
}
