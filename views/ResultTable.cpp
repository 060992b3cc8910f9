#include "ResultTable.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/Classes.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

std::string_view ColumnHeader(Column column) {
    static constexpr std::array<std::string_view, 5> Headers = {"Name", "Address", "Size", "Unit",
                                                                "Type"};
    return NameIn(Headers, column);
}

std::string CellText(const ResultRow& row, Column column) {
    CellBuffer buffer;
    return std::string(CellView(row, column, buffer));
}

std::string_view CellView(const ResultRow& row, Column column, CellBuffer& buffer) {
    switch (column) {
    case Column::Name:
        return row.Name;
    case Column::Address:
        return row.AddressText;
    case Column::Size: {
        const auto end =
            std::to_chars(buffer.Bytes, buffer.Bytes + sizeof buffer.Bytes, row.Size).ptr;
        return {buffer.Bytes, static_cast<std::size_t>(end - buffer.Bytes)};
    }
    case Column::Unit:
        return row.Unit;
    case Column::Type:
        buffer.Bytes[0] = row.Type;
        return {buffer.Bytes, row.Type ? std::size_t{1} : std::size_t{0}};
    }
    return {};
}

std::size_t CellWidth(const ResultRow& row, Column column) {
    if (column != Column::Size) {
        CellBuffer buffer;
        return CellView(row, column, buffer).size();
    }
    std::size_t digits = 1;
    for (std::uint32_t size = row.Size; size >= 10; size /= 10)
        ++digits;
    return digits;
}

TextTable TableCells(const ResultTable& table) {
    TextTable cells;
    cells.reserve(table.Rows.size() + 1);
    cells.emplace_back();
    for (Column column : table.Columns)
        cells.back().emplace_back(ColumnHeader(column));
    for (const ResultRow& row : table.Rows) {
        cells.emplace_back();
        cells.back().reserve(table.Columns.size());
        for (Column column : table.Columns)
            cells.back().push_back(CellText(row, column));
    }
    return cells;
}

std::optional<std::uint32_t> AddressValue(std::string_view text) {
    int base = 10;
    if (text.starts_with("$")) {
        text.remove_prefix(1);
        base = 16;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

ResultTable ModuleTable(const std::vector<ModuleItem>& modules) {
    ResultTable table{ModuleColumns, {}};
    table.Rows.reserve(modules.size());
    for (const ModuleItem& m : modules)
        table.Rows.push_back({m.Name, {}, {}, m.Size, {}, 0});
    return table;
}

void AddItemRows(ResultTable& table, const ROMItems& items, const std::string& selection,
                 RowLimits limits) {
    const bool grid = limits == RowLimits::Grid;
    // The last item's index must fit the 16-bit item counter.
    if (grid)
        CheckedU16(static_cast<std::int64_t>(items.size()) - 1);
    const bool all = selection == AllModules;
    if (all) {
        table.Rows.reserve(table.Rows.size() + items.size());
    }
    for (const ROMItem& item : items) {
        if (!all && item.UnitName != selection)
            continue;
        // Filled where it stands: each text is copied once.
        ResultRow& row = table.Rows.emplace_back();
        row.Name = DisplayNameView(item, selection);
        row.AddressText = item.Address;
        row.Address = AddressValue(item.Address);
        row.Size = item.Size;
        row.Unit = item.UnitName;
        row.Type = item.RoutineName.empty() ? 'C' : 'R';
        // Grid rows are counted in 16 bits, the header row included.
        if (grid && table.Rows.size() == MaxGridRow)
            throw EIntOverflow();
    }
}

namespace {

// Byte order as unsigned codes, the shorter of two texts first when one
// begins the other: what std::string's compare gives.
int compareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sorts a permutation of the rows with exactly the compare and exchange
// sequence of the classic partitioning, then moves the rows once. Positions
// are grid rows (the header is row 0), which are 16-bit. Each position holds
// its row's keys, so that a comparison reads two neighbours in memory.
class Sorter {
    struct Key {
        // By size the size; else the folded text's first eight bytes as one
        // number that orders as they do, padded with 0 so that a shorter text
        // comes first, and its next eight: only equal numbers need the whole
        // texts compared, and most comparisons end at the first.
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::uint64_t name = 0; // the unfolded name's first eight, which break ties
        std::size_t row = 0;
    };

public:
    Sorter(ResultTable& table, Column column, bool grid)
        : table_(table), column_(column), bySize_(column == Column::Size), grid_(grid),
          keys_(table.Rows.size() + 1) {
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            const ResultRow& row = table.Rows[r];
            Key& key = keys_[r + 1];
            key.row = r;
            key.name = prefixKey(row.Name);
            if (bySize_) {
                key.first = row.Size;
                continue;
            }
            CellBuffer cell;
            const std::string_view text = CellView(row, column_, cell);
            key.first = foldedPrefixKey(text);
            key.second = foldedPrefixKey(text.substr(std::min<std::size_t>(8, text.size())));
        }
    }

    int CompareRows(int a, int b) {
        if (grid_) {
            checkPosition(a);
            checkPosition(b);
        }
        if (a == b)
            return 0;
        return compareKeys(keys_[static_cast<std::size_t>(a)], keys_[static_cast<std::size_t>(b)]);
    }

    // With no two rows equal the order is the one sorted order there is,
    // however it is found: a faster sort finds it, and the classic one is
    // needed only where equal rows keep the places its exchanges give them.
    // False, with the positions as they were, when two rows are equal.
    bool SortDistinct() {
        if (grid_ && keys_.size() > UINT16_MAX)
            return false; // the classic sort raises the grid's range error
        // The leading numbers decide nearly every comparison: compared here,
        // in line, and the texts only where they are equal.
        if (bySize_)
            std::sort(keys_.begin() + 1, keys_.end(), [this](const Key& x, const Key& y) {
                if (x.first != y.first)
                    return x.first > y.first; // largest first
                if (x.name != y.name)
                    return x.name < y.name;
                return compareKeys(x, y) < 0;
            });
        else
            std::sort(keys_.begin() + 1, keys_.end(), [this](const Key& x, const Key& y) {
                if (x.first != y.first)
                    return x.first < y.first;
                if (x.second != y.second)
                    return x.second < y.second;
                return compareKeys(x, y) < 0;
            });
        for (std::size_t k = 2; k < keys_.size(); ++k)
            if (compareKeys(keys_[k - 1], keys_[k]) == 0) {
                std::sort(keys_.begin() + 1, keys_.end(),
                          [](const Key& x, const Key& y) { return x.row < y.row; });
                return false;
            }
        return true;
    }

    int compareKeys(const Key& x, const Key& y) const {
        int result;
        if (bySize_)
            result = x.first < y.first ? 1 : (x.first > y.first ? -1 : 0); // largest first
        else if (x.first != y.first)
            result = x.first < y.first ? -1 : 1;
        else if (x.second != y.second)
            result = x.second < y.second ? -1 : 1;
        else
            result = compareFolded(x.row, y.row);
        if (result == 0)
            result = x.name != y.name
                         ? (x.name < y.name ? -1 : 1)
                         : compareBytes(table_.Rows[x.row].Name, table_.Rows[y.row].Name);
        return result;
    }

    void ExchangeRows(int a, int b) {
        if (grid_) {
            checkPosition(a);
            checkPosition(b);
        }
        if (a != b)
            std::swap(keys_[static_cast<std::size_t>(a)], keys_[static_cast<std::size_t>(b)]);
    }

    // The recursion on the left part runs before the loop goes on with the
    // right part; an explicit stack keeps that order without deep recursion.
    void QuickSortRows(int left, int right) {
        std::vector<std::pair<int, int>> pending{{left, right}};
        while (!pending.empty()) {
            auto [l, r] = pending.back();
            pending.pop_back();
            int i = l;
            int j = r;
            int p = (l + r) / 2;
            do {
                while (CompareRows(i, p) < 0)
                    ++i;
                while (CompareRows(j, p) > 0)
                    --j;
                if (i <= j) {
                    ExchangeRows(i, j);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (i < r)
                pending.emplace_back(i, r); // handled after the left part
            if (l < j)
                pending.emplace_back(l, j);
        }
    }

    // Puts the rows where the exchanges so far have taken them, in place:
    // each cycle of the permutation moves its rows once, through one spare row.
    void Apply() {
        std::vector<ResultRow>& rows = table_.Rows;
        for (std::size_t start = 0; start < rows.size(); ++start) {
            if (keys_[start + 1].row == start)
                continue;
            ResultRow spare = std::move(rows[start]);
            std::size_t at = start;
            while (keys_[at + 1].row != start) {
                const std::size_t from = keys_[at + 1].row;
                rows[at] = std::move(rows[from]);
                keys_[at + 1].row = at; // in place now
                at = from;
            }
            rows[at] = std::move(spare);
            keys_[at + 1].row = at;
        }
    }

private:
    // CheckedU16, called only to raise its error: it is asked twice per
    // comparison.
    static void checkPosition(int position) {
        if (static_cast<unsigned>(position) > UINT16_MAX)
            CheckedU16(position);
    }

    static unsigned char folded(char c) {
        return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A')
                                    : static_cast<unsigned char>(c);
    }

    // The two rows' texts compared as their folded bytes compare, as unsigned
    // codes, the shorter first when one begins the other.
    int compareFolded(std::size_t x, std::size_t y) const {
        CellBuffer xCell;
        CellBuffer yCell;
        const std::string_view a = CellView(table_.Rows[x], column_, xCell);
        const std::string_view b = CellView(table_.Rows[y], column_, yCell);
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i)
            if (folded(a[i]) != folded(b[i]))
                return folded(a[i]) < folded(b[i]) ? -1 : 1;
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }

    // The first eight bytes as one number that orders as they do, padded
    // with 0 so that a shorter text comes first.
    static std::uint64_t prefixKey(std::string_view text) {
        unsigned char bytes[8] = {};
        if (!text.empty()) // an empty view may have no data at all
            std::memcpy(bytes, text.data(), std::min<std::size_t>(8, text.size()));
        std::uint64_t key = 0;
        for (const unsigned char b : bytes) // one byte swap, where there is one
            key = (key << 8) | b;
        return key;
    }
    // The same of the folded bytes: a to z as A to Z, eight at once.
    static std::uint64_t foldedPrefixKey(std::string_view text) {
        std::uint64_t key = prefixKey(text);
        // The bytes from a to z, each marked in its top bit.
        const std::uint64_t ones = 0x0101010101010101u;
        const std::uint64_t low = key & (0x7F * ones);
        const std::uint64_t fromA = (low + (0x80 - 'a') * ones) & ~key;
        const std::uint64_t pastZ = (low + (0x80 - 'z' - 1) * ones) & ~key;
        const std::uint64_t lower = fromA & ~pastZ & (0x80 * ones);
        return key - (lower >> 2); // 0x80 >> 2 is 'a' - 'A'
    }

    ResultTable& table_;
    Column column_;
    bool bySize_;
    bool grid_;
    std::vector<Key> keys_; // by position; position 0 is the header's
};

} // namespace

void SortTable(ResultTable& table, std::uint8_t index, RowLimits limits) {
    if (index >= table.Columns.size())
        throw ERangeError();
    if (table.Rows.empty())
        return;
    Sorter sorter(table, table.Columns[index], limits == RowLimits::Grid);
    if (sorter.SortDistinct()) {
        sorter.Apply();
        return;
    }
    {
        // Rows exchanged before an error stay where they went.
        const OnFailure keepExchanged([&] { sorter.Apply(); });
        sorter.QuickSortRows(1, static_cast<int>(table.Rows.size()));
    }
    sorter.Apply();
}
