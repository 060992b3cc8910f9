#include "TextReport.h"

#include "platform/core/SysUtils.h"
#include "support/TextRoutines.h"

#include <algorithm>

std::vector<std::string> BuildTableReport(const TextTable& cells, const std::string& title,
                                          bool narrowWidths) {
    const std::size_t columns = cells.empty() ? 0 : cells.front().size();
    if (narrowWidths)
        CheckedU16(static_cast<std::int64_t>(cells.size()) - 1); // the window's row counter
    // The window's widths are 8-bit: each becomes the position where the next
    // column starts.
    auto width = [narrowWidths](std::int64_t value) -> std::size_t {
        return narrowWidths ? CheckedU8(value) : static_cast<std::size_t>(value);
    };
    std::vector<std::size_t> w(columns, 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < columns; ++c)
            if (row[c].size() > w[c])
                w[c] = width(static_cast<std::int64_t>(row[c].size()));
    for (std::size_t c = 0; c < w.size(); ++c) {
        w[c] = width(static_cast<std::int64_t>(w[c]) + 3);
        if (c > 0)
            w[c] = width(static_cast<std::int64_t>(w[c] + w[c - 1]));
    }
    const std::string dashes =
        StringOfChar('-', w.empty() ? 0 : static_cast<std::int64_t>(w.back()) - 4);

    std::vector<std::string> lines;
    lines.reserve(cells.size() + 5);
    lines.push_back(title);
    lines.push_back(dashes);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t at = c == 0 ? 0 : w[c - 1];
            if (narrowWidths) {
                PlaceAt(cells[r][c], line, static_cast<std::uint16_t>(at));
            } else {
                // Same placement, without the window's 16-bit column positions.
                const std::size_t start = at == 0 ? 0 : at - 1;
                line.resize(std::max(line.size(), start), ' ');
                line.replace(start, cells[r][c].size(), cells[r][c]);
            }
        }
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
