#include "GridOrdering.h"

#include "platform/core/SysUtils.h"

#include <optional>
#include <utility>
#include <vector>

std::uint32_t SizeOfCell(const std::string& text) {
    // Sizes are unsigned 32-bit values, so the whole unsigned range orders.
    std::uint64_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const std::size_t digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > UINT32_MAX)
            break;
    }
    if (i == digits || i != text.size() || value > UINT32_MAX)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<std::uint32_t>(value);
}

namespace {

// Byte order as unsigned codes, the shorter of two texts first when one
// begins the other: what std::string's compare gives.
int compareBytes(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sorts a permutation of the rows with exactly the compare and exchange
// sequence of the classic partitioning, then moves the rows once. Keys are
// prepared once per row: folded texts, or sizes parsed at the first
// comparison that needs them (so a bad size stops the ordering at the same
// step as comparing cell by cell would).
class Sorter {
public:
    Sorter(TStringGridData& grid, std::uint8_t column, bool asText)
        : grid_(grid), column_(column), asText_(asText),
          order_(static_cast<std::size_t>(grid.RowCount())),
          sizes_(asText ? 0 : static_cast<std::size_t>(grid.RowCount())) {
        for (std::size_t r = 0; r < order_.size(); ++r)
            order_[r] = static_cast<int>(r);
        if (asText_) {
            folded_.reserve(order_.size());
            for (int r = 0; r < grid.RowCount(); ++r)
                folded_.push_back(UpperCase(grid.Cell(column_, r)));
        }
    }

    int CompareRows(int a, int b) {
        CheckedU16(a);
        CheckedU16(b);
        if (a == b)
            return 0;
        const int ra = order_[static_cast<std::size_t>(a)];
        const int rb = order_[static_cast<std::size_t>(b)];
        int result;
        if (asText_) {
            result = compareBytes(folded_[static_cast<std::size_t>(ra)],
                                  folded_[static_cast<std::size_t>(rb)]);
        } else {
            const std::uint32_t va = size(ra);
            const std::uint32_t vb = size(rb);
            result = va < vb ? 1 : (va > vb ? -1 : 0); // largest first
        }
        if (result == 0)
            result = compareBytes(grid_.Cell(0, ra), grid_.Cell(0, rb));
        return result;
    }

    void ExchangeRows(int a, int b) {
        CheckedU16(a);
        CheckedU16(b);
        if (a != b)
            std::swap(order_[static_cast<std::size_t>(a)], order_[static_cast<std::size_t>(b)]);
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

    // Puts the rows where the exchanges so far have taken them.
    void Apply() { grid_.PermuteRows(order_); }

private:
    std::uint32_t size(int row) {
        std::optional<std::uint32_t>& cached = sizes_[static_cast<std::size_t>(row)];
        if (!cached)
            cached = SizeOfCell(grid_.Cell(column_, row));
        return *cached;
    }

    TStringGridData& grid_;
    int column_;
    bool asText_;
    std::vector<int> order_;
    std::vector<std::string> folded_;
    std::vector<std::optional<std::uint32_t>> sizes_;
};

} // namespace

void SortGrid(TStringGridData& grid, GridKind kind, std::uint8_t column) {
    if (grid.RowCount() < 2)
        return;
    const int sizeColumn = kind == GridKind::Items ? 2 : 1;
    Sorter sorter(grid, column, column != sizeColumn);
    try {
        sorter.QuickSortRows(1, grid.RowCount() - 1);
    } catch (...) {
        sorter.Apply(); // rows exchanged before an error stay where they went
        throw;
    }
    sorter.Apply();
}
