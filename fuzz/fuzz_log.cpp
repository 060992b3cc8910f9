// The compiler's log on arbitrary contents: the size unit and the capacity
// figures of its first "USED ROM" line.

#include "FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "project/Project.h"
#include "project/ProjectFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchFile("project.log");
    const std::string content(reinterpret_cast<const char*>(data), size);
    WriteBytes(path, content);
    // Neither the unit nor the figures can come from a log without that line.
    const bool hasRomLine = UpperCase(content).find("USED ROM") != std::string::npos;

    std::optional<std::string> unit;
    LogFigures figures;
    try {
        unit = ReadLogSizeUnit(path);
        figures = ReadLogFigures(path);
        Check(figures.SizeUnit == unit, "the log's figures name another unit",
              [&] { return Shown(content); });
        Check(unit.has_value() == hasRomLine, "size unit without a USED ROM line, or none with one",
              [&] { return Shown(content); });
        if (unit && *unit != "Unknown (no logfile)")
            Check(unit->find_first_of(")\n") == std::string::npos && UpperCase(*unit) == *unit &&
                      UpperCase(content).find(*unit) != std::string::npos,
                  "size unit is not the upper-cased text inside the parentheses",
                  [&] { return Shown(*unit) + " from " + Shown(content); });
    } catch (const ERangeError&) {
        // Positions are 16-bit: only a line of 65535 bytes or more can raise.
        Check(size > 65535, "range error on a short log", [&] { return Shown(content); });
    }

    const std::optional<RomCapacity>& capacity = figures.Capacity;
    if (capacity) {
        Check(hasRomLine, "capacity without a USED ROM line", [&] { return Shown(content); });
        // 100 * Used / (Used + Free) may round one step past 100 for 18-digit
        // figures; the one-decimal text still reads 100.0.
        const double percent = capacity->PercentUsed();
        Check(percent >= 0.0 && percent <= 100.0 * (1.0 + 1e-12), "used percentage outside 0..100",
              [&] { return std::to_string(percent); });
    }
    return 0;
}
