// The first reading of the code part: each line that matters as a Record,
// in two halves at once on a large listing. It needs no items, so it can run
// while the ROM analysis does (CallsBeside).

#include "analysis/ListingAnalysis.h"
#include "analysis/calls/Analyzer.h"
#include "platform/core/Parallel.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Tuning.h"

namespace calls {

using namespace code;

std::string_view Analyzer::labelName(std::string_view line) {
    const std::string_view t = TrimmedView(line);
    return t.substr(0, t.size() - 1);
}

std::size_t Analyzer::findCodeEnd() const {
    const std::string_view text = lines_.Text();
    const std::size_t count = static_cast<std::size_t>(lines_.Count());
    for (std::size_t at = text.find(SymbolListMark); at != std::string_view::npos;
         at = text.find(SymbolListMark, at + 1)) {
        // The line that holds it, by its start.
        std::size_t lo = 0, hi = count;
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            (lines_.LineStart(mid) <= at ? lo : hi) = mid;
        }
        if (lo < count && TrimmedView(lines_[lo]) == SymbolListMark)
            return lo;
    }
    // Without the mark the code part ends at the first location section.
    for (std::size_t i = 0; i < count; ++i)
        if (lines_[i].find(SectionMark) != std::string_view::npos &&
            TrimmedView(lines_[i]).starts_with(SectionMark))
            return i;
    return count;
}

// What one reading of a stretch of the listing finds; each line stands
// alone there, so two stretches can be read at once. A stretch ends where
// the code part does, at the symbol lists' mark.
struct Analyzer::Part {
    std::size_t first = 0, last = 0; // lines
    Record* records = nullptr;       // room for one per line
    std::size_t count = 0;
    std::vector<std::uint32_t> edges; // the records read again for edges
    std::vector<std::uint64_t> callTargets;
    std::size_t references = 0, labels = 0;
    std::size_t mark = SIZE_MAX;    // the line of SymbolListMark
    std::size_t section = SIZE_MAX; // the first line a section mark starts
    std::size_t faultLine = 0;
    const char* fault = nullptr; // the first malformed line's fault
};

// The code part, read once: each line that matters as a Record. Its end
// (findCodeEnd) is found on the way.
std::size_t Analyzer::readCode() {
    const std::size_t count = static_cast<std::size_t>(lines_.Count());
    records_.resize(count); // as room: each part fills its own stretch
    Part parts[2];
    const std::size_t half = count >= CurrentTuning().CallsReadInTwoLines ? count / 2 : count;
    parts[0].last = parts[1].first = half;
    parts[1].last = count;
    parts[0].records = records_.data();
    parts[1].records = records_.data() + half;
    if (half < count) {
        std::atomic<bool> ended{false}; // the first part found the end
        parallel::Both(
            [&] {
                readPart(parts[0], nullptr);
                ended = parts[0].mark != SIZE_MAX;
            },
            [&] { readPart(parts[1], &ended); });
    } else {
        readPart(parts[0], nullptr);
    }
    std::size_t codeEnd = count;
    if (!parts[0].fault && parts[0].mark != SIZE_MAX) {
        codeEnd = parts[0].mark;
        parts[1] = {};
    } else if (!parts[0].fault && !parts[1].fault && parts[1].mark != SIZE_MAX) {
        codeEnd = parts[1].mark;
    } else if (parts[0].fault || parts[1].fault || parts[0].section != SIZE_MAX ||
               parts[1].section != SIZE_MAX) {
        // No mark before a fault, or the code part ends at a section: once
        // more up to where it ends.
        codeEnd = findCodeEnd();
        parts[0] = {};
        parts[1] = {};
        parts[0].last = codeEnd;
        parts[0].records = records_.data();
        readPart(parts[0], nullptr);
    }
    for (const Part& part : parts)
        if (part.fault)
            badLine(part.faultLine, lines_[part.faultLine], part.fault);
    // The second part's records follow the first's, where they are.
    firstCount_ = parts[0].count;
    gap_ = parts[1].count
               ? static_cast<std::size_t>(parts[1].records - records_.data()) - parts[0].count
               : 0;
    recordCount_ = parts[0].count + parts[1].count;
    edges_ = std::move(parts[0].edges);
    for (std::uint32_t k : parts[1].edges)
        edges_.push_back(static_cast<std::uint32_t>(parts[0].count + k));
    callTargets_ = std::move(parts[0].callTargets);
    callTargets_.insert(callTargets_.end(), parts[1].callTargets.begin(),
                        parts[1].callTargets.end());
    references_ = parts[0].references + parts[1].references;
    labels_.Reserve(parts[0].labels + parts[1].labels);
    places_.reserve(parts[0].labels + parts[1].labels);
    return codeEnd;
}

// Reads the part's lines up to the mark, a fault, or until ended is set.
void Analyzer::readPart(Part& part, const std::atomic<bool>* ended) const {
    constexpr std::size_t lookEvery = 4096; // lines between two looks at ended
    const std::string_view text = lines_.Text();
    const char* const limit = text.data() + text.size();
    for (std::size_t i = part.first; i < part.last; ++i) {
        if (ended && i % lookEvery == 0 && *ended)
            return;
        const std::size_t start = lines_.LineStart(i);
        const std::string_view line(text.data() + start, lines_.LineEnd(i) - start);
        if (line.empty())
            continue;
        Record& r = part.records[part.count];
        r = {0, static_cast<std::uint32_t>(i), UINT32_MAX, 0, LineKind::Code, Op::None, 0, false};
        if (line.size() >= 2 && line[0] == '0' && line[1] == 'x') {
            const CodeLine c = parseCodeLine(code(), line, false, limit);
            if (c.fault) {
                part.fault = c.fault;
                part.faultLine = i;
                return;
            }
            r.address = c.address;
            r.size = static_cast<std::uint8_t>(c.size);
            r.at = static_cast<std::uint32_t>(c.rest);
            const std::string_view rest(line.data() + c.rest, line.size() - c.rest);
            if (c.data) {
                r.kind = LineKind::Data;
                r.edges = true;
            } else {
                const Jump j = jumpOf(code(), rest, limit);
                r.op = j.op;
                if (j.op == Op::Call)
                    if (const auto n = decimalNumber(j.callTarget))
                        part.callTargets.push_back(*n * code().numericTargetScale);
                r.edges = j.op != Op::None || bytescan::NamesSomething(rest, limit);
            }
        } else if (line[0] == ';') {
            std::string_view file;
            std::uint32_t number = 0;
            std::size_t textAt = 0;
            if (line.starts_with("; end of ")) {
                r.kind = LineKind::End;
            } else if (readReference(line, file, number, textAt)) {
                r.kind = LineKind::Reference;
                r.address = number; // kept, not read again
                r.at = static_cast<std::uint32_t>(file.size());
                ++part.references;
            } else {
                continue;
            }
        } else {
            // Neither code nor a comment: the end of the code part, or a label.
            const std::string_view trimmed = TrimmedView(line);
            if (trimmed == SymbolListMark) {
                part.mark = i;
                return;
            }
            if (part.section == SIZE_MAX && trimmed.starts_with(SectionMark))
                part.section = i;
            if (!isCodeLabel(line, trimmed))
                continue;
            r.kind = LineKind::Label;
            ++part.labels;
        }
        if (r.edges)
            part.edges.push_back(static_cast<std::uint32_t>(part.count));
        ++part.count;
    }
}

} // namespace calls
