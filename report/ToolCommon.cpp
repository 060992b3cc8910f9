/*
 * Helps word the tool's error messages: quotes names, lowers file extensions for comparison, and
 * answers a mistyped name with suggestions ranked by edit distance.
 */
#include "ToolCommon.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

// Keeps a single row of the edit table: after pass i, row[j] is the cost of turning a's first i
// characters into b's first j, ignoring case.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The previous pass's row[j - 1], saved because the row is overwritten in place.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1,
                          diagonal + (AnsiUpperChar(static_cast<unsigned char>(a[i - 1])) ==
                                              AnsiUpperChar(static_cast<unsigned char>(b[j - 1]))
                                          ? 0
                                          : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string InQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string LowerExtension(const std::string& path) {
    std::string ext = ExtractFileExt(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string ClosestNames(const std::string& name, const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::string>> close;
    // Short names still get two edits: 5 characters allow 2, 12 allow 4.
    const std::size_t reach = std::max<std::size_t>(2, name.size() / 3);
    for (const std::string& candidate : names)
        if (std::size_t d = editDistance(name, candidate); d <= reach && !name.empty())
            close.emplace_back(d, candidate);
    if (close.empty())
        return {};
    // Pairs sort by distance, then by name, so the three kept below are the nearest.
    std::sort(close.begin(), close.end());
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < close.size() && i < 3; ++i)
        text += (i ? " or " : "") + InQuotes(close[i].second);
    return text + "?";
}
