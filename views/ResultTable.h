#pragma once

// The rows the two result grids show, as typed values: filled from the
// analysis' tables, ordered by one column, and turned into cell texts for the
// grids and every report.

#include "analysis/Listing.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every column of both grids; the radio groups list the same columns in the
// same order as their grid.
// The grids count their rows in 16 bits, the header row included.
inline constexpr std::size_t MaxGridRow = 65535;

enum class Column : std::uint8_t { Name, Address, Size, Unit, Type };

inline constexpr Column ModuleColumns[] = {Column::Name, Column::Size};
inline constexpr Column ItemColumns[] = {Column::Name, Column::Address, Column::Size, Column::Unit,
                                         Column::Type};

std::string_view ColumnHeader(Column column);

// One data row: a unit (name and size only) or a routine or constant.
struct ResultRow {
    std::string Name;
    std::string AddressText;              // as the listing gives it, "0x" shown as "$"
    std::optional<std::uint32_t> Address; // the same as a number, when it is one
    std::uint32_t Size = 0;
    std::string Unit;
    char Type = 0; // 'R' routine, 'C' constant; 0 for a unit
};

struct ResultTable {
    std::span<const Column> Columns;
    std::vector<ResultRow> Rows;
};

std::string CellText(const ResultRow& row, Column column);
// The same as a view: of the row's own text, or of buffer for a size's
// digits or a type; and its length, without writing it.
struct CellBuffer {
    char Bytes[16];
};
std::string_view CellView(const ResultRow& row, Column column, CellBuffer& buffer);
std::size_t CellWidth(const ResultRow& row, Column column);

// The header line and the data rows as texts, for the grids and the reports.
using TextTable = std::vector<std::vector<std::string>>;
TextTable TableCells(const ResultTable& table);

// Unit rows in the order of the module table ("All__" last).
ResultTable ModuleTable(const std::vector<ModuleItem>& modules);

// Whether rows are counted in the grids' 16 bits (the window) or without a
// limit (reports of our own).
enum class RowLimits { Grid, None };

// Appends the items that belong to selection (all for "All__") to table.
// With RowLimits::Grid rows are counted in 16 bits: ERangeError for more than
// 65536 items (before any row), EIntOverflow after row 65535, with the rows so
// far kept.
void AddItemRows(ResultTable& table, const ROMItems& items, const std::string& selection,
                 RowLimits limits = RowLimits::Grid);

// Orders the rows by table.Columns[index]: text ascending without regard to
// the case of a to z, sizes largest first, the name (with case) deciding ties.
// The partitioning is the classic one, so rows equal in both keys always end
// in the same order. ERangeError for an index beyond the columns, and with
// RowLimits::Grid for a row position beyond 65535.
void SortTable(ResultTable& table, std::uint8_t index, RowLimits limits = RowLimits::Grid);

// An address text as a number: "$" or "0x" hex, or decimal.
std::optional<std::uint32_t> AddressValue(std::string_view text);
