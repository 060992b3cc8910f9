#pragma once

// The call graph's passes over a listing, one file each, in the order
// Analyzer.cpp runs them: the records (the first reading, Records.cpp), the
// location table (Table.cpp), owners and the ROM per source line
// (Owners.cpp, SourceLines.cpp), edges (Edges.cpp), entry points
// (Entries.cpp); then the graph algorithms (Graph.h), which see no listing.
// The family's rules are picked once, when the run starts.

#include "analysis/NameIndex.h"
#include "analysis/calls/CallGraph.h"
#include "analysis/code/CodeLine.h"
#include "analysis/device/Family.h"
#include "platform/core/LargeVector.h"
#include "platform/core/Parallel.h"
#include "platform/core/Tuning.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace calls {

// One line of the code part that matters, as its one reading finds it: a
// million of them in a large listing, so 24 bytes each and no string.
enum class LineKind : std::uint8_t { Code, Data, Label, Reference, End };

struct Record {
    std::uint64_t address; // code and data; a label's, of the code after it; a reference's line
    std::uint32_t line;
    std::uint32_t owner; // UINT32_MAX for none
    std::uint32_t at;    // code and data: where the text after the opcode starts;
                         // a reference: its file name's length
    LineKind kind;
    Op op;
    std::uint8_t size;
    bool edges; // read again for edges: data, or code that jumps or names something
};
static_assert(code::MaxOpcodeDigits / 2 <= UINT8_MAX, "a line's size fits a Record");

// A reference to a source line, until the same line's are merged.
struct Source {
    std::uint64_t key; // file and line
    std::uint32_t listingLine;
    std::uint64_t size;
};

// Half a size that turns a trick on; NoTrick stays NoTrick.
inline std::size_t halfOf(std::size_t size) {
    return size == NoTrick ? NoTrick : size / 2;
}

// Runs work(first, last) over [0, count), in two halves at once from worth
// on.
template <typename Work> void inTwo(std::size_t count, std::size_t worth, Work&& work) {
    if (count >= worth && count >= 2) {
        parallel::Both([&] { work(0, count / 2); }, [&] { work(count / 2, count); });
        return;
    }
    work(0, count);
}

class Analyzer {
public:
    Analyzer(const TStringList& lines, std::string_view device, const ROMItems& items);

    CallAnalysis Run() { return Finish(ReadCode()); }

    // The pass that needs no items; returns where the code part ends.
    std::size_t ReadCode() { return readCode(); }

    CallAnalysis Finish(std::size_t codeEnd);

private:
    struct Part;
    struct OwnerPart;
    struct Effect;
    struct Place {
        std::uint32_t node;
        std::uint64_t address;
    };
    // Each label's place; a name's first also says where in grouped_ the
    // places of its name lie, in listing order.
    struct LabelPlace {
        std::uint32_t node;
        std::uint64_t address;
        std::string_view name;
        std::uint32_t begin, end;
    };

    const CodeRules& code() const { return rules_.code; }
    // The names the two name indexes give their values by.
    auto nodeName() const {
        return [this](std::uint32_t n) -> std::string_view { return a_.Nodes[n].Name; };
    }
    auto placeName() const {
        return [this](std::uint32_t k) { return places_[k].name; };
    }

    // Records.cpp
    std::size_t findCodeEnd() const;
    std::size_t readCode();
    void readPart(Part& part, const std::atomic<bool>* ended) const;
    // Record k in listing order, of either part.
    const Record& record(std::size_t k) const { return records_[k < firstCount_ ? k : k + gap_]; }
    Record& record(std::size_t k) { return records_[k < firstCount_ ? k : k + gap_]; }
    std::string_view restOf(const Record& r) const { return lines_[r.line].substr(r.at); }
    // A data line's word, read again where it matters.
    std::uint64_t valueOf(const Record& r) const {
        return code::parseCodeLine(code(), lines_[r.line]).value;
    }
    static std::string_view labelName(std::string_view line);
    static bool isLocalLabel(std::string_view name) {
        return name.size() >= 2 && name[0] == 'L' && name[1] == '_';
    }

    // Table.cpp
    void readTable(std::size_t from);
    std::uint64_t endOf(std::uint32_t n) const {
        return a_.Nodes[n].Address + a_.Nodes[n].Size * code().addressesPerUnit;
    }
    std::optional<std::uint32_t> listedAt(std::uint64_t address) const {
        std::size_t hint = 0;
        return listedAt(address, hint);
    }
    std::optional<std::uint32_t> listedAt(std::uint64_t address, std::size_t& hint) const;

    // Owners.cpp, SourceLines.cpp
    void findListedOwners();
    void ownersOf(OwnerPart& part);
    void assignOwners();
    void indexLabels(const std::vector<std::size_t>& labelRecords);
    void sourceLines(const std::vector<std::string_view>& files, const LargeVector<Source>& found);

    // Edges.cpp
    std::optional<Place> nodeAt(std::uint64_t address) const;
    std::optional<Place> symbol(std::string_view name, std::uint32_t from) const;
    std::optional<Place> resolve(std::size_t index, std::string_view target, bool& indirect) const;
    std::optional<Place> registerLoad(std::size_t index, std::string_view reg) const;
    void addEdge(std::uint32_t from, std::uint32_t to, CallEdgeKind kind);
    bool isStackTop(std::string_view t) const;
    void readEdges();
    void effectsOf(std::size_t first, std::size_t last, std::vector<Effect>& out) const;
    void taken(std::string_view token, std::optional<std::uint32_t> from,
               std::vector<Effect>& out) const;
    void takenIn(std::string_view rest, std::optional<std::uint32_t> from,
                 std::vector<Effect>& out) const;

    // Entries.cpp
    std::optional<std::uint32_t> startingAt(std::uint64_t address) const;
    std::uint32_t handlerOf(std::uint32_t node) const;
    void findEntries();

    const TStringList& lines_;
    const ROMItems& items_;
    const FamilyRules& rules_; // picked once per run
    CallAnalysis a_;
    std::size_t listed_ = 0;
    std::vector<std::uint32_t> ranges_, regions_;
    // Per entry of ranges_: its start and end, and the furthest end up to it.
    std::vector<std::uint64_t> starts_, ends_, reach_;
    NameIndex byName_; // listed routines, then regions
    NameIndex labels_;
    LargeVector<LabelPlace> places_;
    LargeVector<Place> grouped_;
    LargeVector<Record> records_; // each part's from where the part starts
    std::size_t firstCount_ = 0, gap_ = 0, recordCount_ = 0;
    std::vector<std::uint32_t> edges_; // the records readEdges reads
    std::size_t references_ = 0;
    std::vector<std::uint64_t> callTargets_;
    std::vector<std::uint32_t> rootTaken_;
};

// The listed routine whose range holds address: the latest start at or
// below it whose range reaches it (ranges may overlap; reach_ is the
// furthest end up to each start, so the walk back stops at once where no
// earlier range can reach). hint is the first start above the address asked
// last: the code part's addresses mostly climb, so the next answer is nearly
// always there or one further.
inline std::optional<std::uint32_t> Analyzer::listedAt(std::uint64_t address,
                                                       std::size_t& hint) const {
    const std::size_t count = starts_.size();
    auto above = [&](std::size_t k) {
        return (k == 0 || starts_[k - 1] <= address) && (k == count || starts_[k] > address);
    };
    if (!(hint <= count && above(hint)) && !(hint < count && above(++hint)))
        hint = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), address) -
                                        starts_.begin());
    for (std::size_t k = hint; k-- > 0;) {
        if (reach_[k] <= address)
            break;
        if (address < ends_[k])
            return ranges_[k];
    }
    return std::nullopt;
}

} // namespace calls
