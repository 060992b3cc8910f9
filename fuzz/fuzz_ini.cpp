// The settings file on arbitrary contents: reading never raises, and a write
// either is refused with the file untouched, or reads back as written and
// keeps every other line and every other entry.

#include "FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "support/SimpleIniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// What a read gives for a written value: trimmed, then one pair of enclosing
// matching quotes removed.
std::string asRead(const std::string& value) {
    std::string v = Trim(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The lines after the byte order mark, which the file keeps before its first
// line: a file of the mark alone has no line.
std::vector<std::string> lineTexts(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = content.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (start < content.size()) {
        std::size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// A write replaces one line, inserts one entry, or appends a section header
// with its entry; every other line stays, in its order.
void checkOtherLinesKept(const std::string& before, const std::string& after,
                         const std::function<std::string()>& detail) {
    const std::vector<std::string> old = lineTexts(before);
    const std::vector<std::string> now = lineTexts(after);
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::size_t removed = old.size() - head - tail;
    const std::size_t added = now.size() - head - tail;
    Check(removed == 0 ? added <= 2 : removed == 1 && added == 1,
          "a write lost or rewrote other lines",
          [&] { return detail() + "\nafter:  " + Shown(after); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const std::string before = input.ConsumeRemainingBytesAsString();

    static const std::string path = ScratchFile("settings.ini");
    WriteBytes(path, before);
    TSimpleIniFile ini(path);
    const auto detail = [&] {
        return "section " + Shown(section) + ", key " + Shown(key) + ", value " + Shown(value) +
               "\nbefore: " + Shown(before);
    };

    // Reads catch their own errors: any exception here is a finding.
    const std::string absent = "\x01(absent)\x02";
    const std::string otherBefore = ini.ReadString(otherSection, otherKey, absent);
    (void)ini.ReadInteger(section, key, 0);
    (void)ini.ReadBool(otherSection, otherKey, true);

    try {
        ini.WriteString(section, key, value);
    } catch (const EIniFileException&) {
        Check(ReadBytes(path) == before, "a refused write changed the file", detail);
        return 0;
    }
    const std::string after = ReadBytes(path);
    const std::string wanted = asRead(value);
    const std::string got = ini.ReadString(section, key, wanted + "\x01");
    Check(got == wanted, "a written value does not read back",
          [&] { return detail() + "\nread:   " + Shown(got) + "\nafter:  " + Shown(after); });
    checkOtherLinesKept(before, after, detail);
    if (!(AnsiSameText(section, otherSection) && AnsiSameText(key, otherKey)))
        Check(ini.ReadString(otherSection, otherKey, absent) == otherBefore,
              "a write changed another entry", [&] {
                  return detail() + "\nother:  " + Shown(otherSection) + " " + Shown(otherKey) +
                         "\nafter:  " + Shown(after);
              });
    Check(ScratchEntries() == 1, "a write left a temporary file behind", detail);
    return 0;
}
