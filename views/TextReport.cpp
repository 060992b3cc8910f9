#include "TextReport.h"

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "support/TextRoutines.h"

#include <algorithm>

namespace {

// The window's widths are 8-bit: each becomes the position where the next
// column starts. cell(r, c) gives row r's text in column c (row 0 the
// header), valid until its next call, and cell.Width(r, c), where it has
// one, its length without writing it; emit takes each line in turn, or,
// when out is given, emit appends to it.
template <typename Cell, typename Emit>
void layOut(std::size_t rows, std::size_t columns, Cell&& cell, const std::string& title,
            bool narrowWidths, Emit&& emit, std::string* out = nullptr) {
    if (narrowWidths)
        CheckedU16(static_cast<std::int64_t>(rows) - 1); // the window's row counter
    auto width = [narrowWidths](std::int64_t value) -> std::size_t {
        return narrowWidths ? CheckedU8(value) : static_cast<std::size_t>(value);
    };
    std::vector<std::size_t> w(columns, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            std::size_t size = 0;
            if constexpr (requires { cell.Width(r, c); })
                size = cell.Width(r, c); // without writing the text
            else
                size = cell(r, c).size();
            if (size > w[c])
                w[c] = width(static_cast<std::int64_t>(size));
        }
    for (std::size_t c = 0; c < w.size(); ++c) {
        w[c] = width(static_cast<std::int64_t>(w[c]) + 3);
        if (c > 0)
            w[c] = width(static_cast<std::int64_t>(w[c] + w[c - 1]));
    }
    const std::string dashes =
        StringOfChar('-', w.empty() ? 0 : static_cast<std::int64_t>(w.back()) - 4);
    // No line is longer than the last column's end: room for all at once
    // spares copying a large report as it grows.
    if (out) {
        out->reserve(out->size() + title.size() + (rows + 3) * ((w.empty() ? 0 : w.back()) + 1));
    }

    emit(std::string_view(title));
    emit(std::string_view(dashes));
    std::string line;
    for (std::size_t r = 0; r < rows; ++r) {
        if (out && !narrowWidths) {
            // Straight into the report: a column's text always starts past
            // the one before it, as every width leaves three blanks.
            const std::size_t begin = out->size();
            for (std::size_t c = 0; c < columns; ++c) {
                const std::string_view text = cell(r, c);
                const std::size_t start = c == 0 ? 0 : w[c - 1] - 1;
                const std::size_t have = out->size() - begin;
                if (have < start)
                    out->append(start - have, ' ');
                out->append(text);
            }
            *out += '\n';
            if (r == 0)
                emit(std::string_view(dashes));
            continue;
        }
        line.clear();
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string_view text = cell(r, c);
            const std::size_t at = c == 0 ? 0 : w[c - 1];
            if (narrowWidths) {
                PlaceAt(text, line, static_cast<std::uint16_t>(at));
            } else {
                // Same placement, without the window's 16-bit column positions.
                const std::size_t start = at == 0 ? 0 : at - 1;
                line.resize(std::max(line.size(), start), ' ');
                line.replace(start, text.size(), text);
            }
        }
        emit(std::string_view(line));
        if (r == 0)
            emit(std::string_view(dashes));
    }
    emit(std::string_view(dashes));
}

// A result table's cells without a string each: texts are the rows' own, a
// size is written into a small buffer.
class ResultCells {
public:
    explicit ResultCells(const ResultTable& table) : table_(table) {}

    std::string_view operator()(std::size_t r, std::size_t c) {
        const Column column = table_.Columns[c];
        return r == 0 ? ColumnHeader(column) : CellView(table_.Rows[r - 1], column, buffer_);
    }

    // The length of the cell's text.
    std::size_t Width(std::size_t r, std::size_t c) const {
        const Column column = table_.Columns[c];
        return r == 0 ? ColumnHeader(column).size() : CellWidth(table_.Rows[r - 1], column);
    }

private:
    const ResultTable& table_;
    CellBuffer buffer_;
};

auto appendLine(std::string& out) {
    return [&out](std::string_view line) {
        out.append(line);
        out += '\n';
    };
}

} // namespace

std::vector<std::string> BuildTableReport(const TextTable& cells, const std::string& title,
                                          bool narrowWidths) {
    const std::size_t columns = cells.empty() ? 0 : cells.front().size();
    std::vector<std::string> lines;
    lines.reserve(cells.size() + 5);
    layOut(
        cells.size(), columns,
        [&cells](std::size_t r, std::size_t c) { return std::string_view(cells[r][c]); }, title,
        narrowWidths, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void AppendTableReport(std::string& out, const TextTable& cells, const std::string& title) {
    const std::size_t columns = cells.empty() ? 0 : cells.front().size();
    layOut(
        cells.size(), columns,
        [&cells](std::size_t r, std::size_t c) { return std::string_view(cells[r][c]); }, title,
        false, appendLine(out));
}

void AppendTableReport(std::string& out, const ResultTable& table, const std::string& title) {
    layOut(table.Rows.size() + 1, table.Columns.size(), ResultCells(table), title, false,
           appendLine(out), &out);
}

std::string ModuleReportTitle(const std::string& projectName) {
    return "Units of project \"" + projectName + "\"";
}

std::string ItemReportTitle(const std::string& projectName, const std::string& unit) {
    return "Routines/Constants of project \"" + projectName + "\", unit \"" + unit + "\"";
}
