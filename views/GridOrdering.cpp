#include "GridOrdering.h"

#include "platform/core/SysUtils.h"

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

int compareBytes(const std::string& a, const std::string& b, bool foldAsciiLetters) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (foldAsciiLetters) {
            if (ca >= 'a' && ca <= 'z')
                ca = static_cast<unsigned char>(ca - 32);
            if (cb >= 'a' && cb <= 'z')
                cb = static_cast<unsigned char>(cb - 32);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

class Sorter {
public:
    Sorter(TStringGridData& grid, std::uint8_t column, bool asText)
        : grid_(grid), column_(column), asText_(asText) {}

    int CompareRows(int a, int b) const {
        CheckedU16(a);
        CheckedU16(b);
        if (a == b)
            return 0;
        int result;
        if (asText_) {
            result = compareBytes(grid_.Cell(column_, a), grid_.Cell(column_, b), true);
        } else {
            const std::uint32_t va = SizeOfCell(grid_.Cell(column_, a));
            const std::uint32_t vb = SizeOfCell(grid_.Cell(column_, b));
            result = va < vb ? 1 : (va > vb ? -1 : 0); // largest first
        }
        if (result == 0)
            result = compareBytes(grid_.Cell(0, a), grid_.Cell(0, b), false);
        return result;
    }

    void ExchangeRows(int a, int b) {
        CheckedU16(a);
        CheckedU16(b);
        if (a != b)
            grid_.ExchangeRows(a, b);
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

private:
    TStringGridData& grid_;
    int column_;
    bool asText_;
};

} // namespace

void SortGrid(TStringGridData& grid, GridKind kind, std::uint8_t column) {
    if (grid.RowCount() < 2)
        return;
    const int sizeColumn = kind == GridKind::Items ? 2 : 1;
    Sorter sorter(grid, column, column != sizeColumn);
    sorter.QuickSortRows(1, grid.RowCount() - 1);
}
