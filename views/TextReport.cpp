#include "TextReport.h"

#include "platform/core/SysUtils.h"
#include "support/TextRoutines.h"

std::vector<std::string> BuildTableReport(const TStringGridData& grid, const std::string& title,
                                          bool narrowWidths) {
    const int columns = grid.ColCount();
    CheckedU16(grid.RowCount() - 1); // rows are counted in 16 bits
    // Widths are 8-bit: each becomes the position where the next column starts.
    auto width = [narrowWidths](std::int64_t value) -> std::size_t {
        return narrowWidths ? CheckedU8(value) : CheckedU16(value);
    };
    std::vector<std::size_t> w(static_cast<std::size_t>(columns), 0);
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < columns; ++c) {
            const std::size_t length = grid.Cell(c, r).size();
            if (length > w[static_cast<std::size_t>(c)])
                w[static_cast<std::size_t>(c)] = width(static_cast<std::int64_t>(length));
        }
    for (std::size_t c = 0; c < w.size(); ++c) {
        w[c] = width(static_cast<std::int64_t>(w[c]) + 3);
        if (c > 0)
            w[c] = width(static_cast<std::int64_t>(w[c] + w[c - 1]));
    }
    const std::string dashes = StringOfChar('-', static_cast<std::int64_t>(w.back()) - 4);

    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(grid.RowCount()) + 5);
    lines.push_back(title);
    lines.push_back(dashes);
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c)
            PlaceAt(grid.Cell(c, r), line,
                    static_cast<std::uint16_t>(c == 0 ? 0 : w[static_cast<std::size_t>(c) - 1]));
        lines.push_back(std::move(line));
        if (r == 0)
            lines.push_back(dashes);
    }
    lines.push_back(dashes);
    return lines;
}

std::string ModuleReportTitle(const std::string& projectName) {
    return "Units of project \"" + projectName + "\"";
}

std::string ItemReportTitle(const std::string& projectName, const std::string& unit) {
    return "Routines/Constants of project \"" + projectName + "\", unit \"" + unit + "\"";
}
