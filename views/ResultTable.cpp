#include "ResultTable.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <utility>

std::string_view ColumnHeader(Column column) {
    switch (column) {
    case Column::Name:
        return "Name";
    case Column::Address:
        return "Address";
    case Column::Size:
        return "Size";
    case Column::Unit:
        return "Unit";
    case Column::Type:
        return "Type";
    }
    return {};
}

std::string CellText(const ResultRow& row, Column column) {
    switch (column) {
    case Column::Name:
        return row.Name;
    case Column::Address:
        return row.AddressText;
    case Column::Size:
        return IntToStr(row.Size);
    case Column::Unit:
        return row.Unit;
    case Column::Type:
        return row.Type ? std::string(1, row.Type) : std::string();
    }
    return {};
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
        AdviseLargeBuffer(table.Rows.data(), table.Rows.capacity() * sizeof(ResultRow));
    }
    for (const ROMItem& item : items) {
        if (!all && item.UnitName != selection)
            continue;
        table.Rows.push_back({DisplayName(item, selection), item.Address,
                              AddressValue(item.Address), item.Size, item.UnitName,
                              item.RoutineName.empty() ? 'C' : 'R'});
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
        : table_(table), bySize_(column == Column::Size), grid_(grid),
          keys_(table.Rows.size() + 1) {
        if (!bySize_) {
            // The folded texts one after another in one string: no string per row.
            foldedAt_.reserve(table.Rows.size() + 1);
            folded_.reserve(table.Rows.size() * 16);
            foldedAt_.push_back(0);
        }
        std::string cell;
        for (std::size_t r = 0; r < table.Rows.size(); ++r) {
            const ResultRow& row = table.Rows[r];
            Key& key = keys_[r + 1];
            key.row = r;
            key.name = prefixKey(row.Name);
            if (bySize_) {
                key.first = row.Size;
                continue;
            }
            std::string_view text;
            if (column == Column::Name)
                text = row.Name;
            else if (column == Column::Address)
                text = row.AddressText;
            else if (column == Column::Unit)
                text = row.Unit;
            else
                text = cell = CellText(row, column);
            for (char c : text)
                folded_ += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            foldedAt_.push_back(folded_.size());
            const std::string_view foldedText = folded(r);
            key.first = prefixKey(foldedText);
            key.second = prefixKey(foldedText.substr(std::min<std::size_t>(8, foldedText.size())));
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
            result = compareBytes(folded(x.row), folded(y.row));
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

    ResultTable& table_;
    bool bySize_;
    bool grid_;
    std::vector<Key> keys_; // by position; position 0 is the header's
    std::string folded_;
    std::vector<std::size_t> foldedAt_; // where row r's folded text starts; its end at r + 1
    std::string_view folded(std::size_t r) const {
        return std::string_view(folded_).substr(foldedAt_[r], foldedAt_[r + 1] - foldedAt_[r]);
    }

    static std::uint64_t prefixKey(std::string_view text) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 8; ++i)
            key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
        return key;
    }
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
    try {
        sorter.QuickSortRows(1, static_cast<int>(table.Rows.size()));
    } catch (...) {
        sorter.Apply(); // rows exchanged before an error stay where they went
        throw;
    }
    sorter.Apply();
}
