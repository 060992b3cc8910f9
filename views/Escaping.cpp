#include "Escaping.h"

#include "platform/core/ByteScan.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// A number as the reports write one: "-12", "+3", "262.2".
bool isNumberText(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view("0") : text.substr(dot + 1);
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return digits(whole) && digits(fraction);
}

// A spreadsheet takes a cell that starts with one of these for a formula
// (a source file named "=HYPERLINK(...).c" would become a live link).
bool readAsFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos &&
           !isNumberText(text);
}

} // namespace

std::string CsvField(const std::string& bytes) {
    std::string text = Windows1252ToUtf8(bytes);
    // The quote in front goes inside the quoted field, the usual defence.
    const bool formula = readAsFormula(text);
    if (formula)
        text.insert(0, 1, '\'');
    else if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string MarkdownText(const std::string& bytes) {
    // Every character Markdown or the HTML inside it could read as markup is
    // escaped: no emphasis, strikethrough, tag, link or entity. An "@" gets a
    // zero-width space after it, so that a name such as "@owner" mentions no
    // one in a pull request's comment (a backslash would not keep the mention
    // from being made).
    std::string cell;
    for (char c : Windows1252ToUtf8(bytes)) {
        if (std::string_view("\\`*_|~<>[]&#!").find(c) != std::string_view::npos)
            cell += '\\';
        cell += (c == '\r' || c == '\n') ? ' ' : c;
        if (c == '@')
            cell += "&#8203;";
    }
    return cell;
}

std::string HtmlText(const std::string& bytes) {
    std::string out;
    for (char c : Windows1252ToUtf8(bytes)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool MakeTerminalSafe(std::string& bytes) {
    const bool beyond = bytescan::MaskControlBytes(bytes.data(), bytes.size());
    // Where a "'" goes, gathered first: one copy for them all, however many.
    // Only where "::" or "##" stands can one go: each is looked for, and
    // kept where only blanks stand before it on its line.
    std::vector<std::size_t> quoted;
    const std::string_view text(bytes);
    for (const std::string_view command : {std::string_view("::"), std::string_view("##")})
        for (std::size_t found = text.find(command); found != std::string_view::npos;
             found = text.find(command, found + 1)) {
            std::size_t start = found;
            while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\xa0'))
                --start;
            if (start == 0 || text[start - 1] == '\n')
                quoted.push_back(found);
        }
    if (quoted.empty())
        return beyond;
    std::sort(quoted.begin(), quoted.end());
    std::string quotedText;
    quotedText.reserve(bytes.size() + quoted.size());
    std::size_t from = 0;
    for (const std::size_t at : quoted) {
        quotedText.append(bytes, from, at - from);
        quotedText += '\'';
        from = at;
    }
    quotedText.append(bytes, from);
    bytes = std::move(quotedText);
    return beyond;
}

std::string TerminalMessage(const std::string& text) {
    const std::string utf8 = MixedToUtf8(text);
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            shown += '?'; // U+0080 to U+009F
            ++i;
        } else {
            shown += b < 0x20 || b == 0x7F ? '?' : utf8[i];
        }
    }
    return shown;
}
