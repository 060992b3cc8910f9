// Who owns each code and data line: the listed routine whose range holds
// it, else the routine whose label block it follows, else a region of its
// own (reset and vector stubs, start-up blocks). On the way: the ROM under
// each source reference, the lines without one, and each label's place.

#include "analysis/calls/Analyzer.h"
#include "platform/core/SysUtils.h"

#include <algorithm>

namespace calls {

// The listed routine whose range holds each code and data line, as its
// owner for now: it depends on the line alone, so the halves of a large
// listing are looked up at once.
void Analyzer::findListedOwners() {
    inTwo(recordCount_, halfOf(CurrentTuning().CallsReadInTwoLines),
          [&](std::size_t first, std::size_t last) {
              std::size_t hint = 0;
              for (std::size_t k = first; k < last; ++k) {
                  Record& r = record(k);
                  if (r.kind == LineKind::Code || r.kind == LineKind::Data)
                      r.owner = listedAt(r.address, hint).value_or(UINT32_MAX);
              }
          });
}

namespace {
// A listed routine's sums from one part of the listing.
struct NodeSums {
    std::uint64_t rangeSize = 0;
    std::size_t firstLine = SIZE_MAX, lastLine = 0;
};
} // namespace

// What following the labels over a stretch of records finds. A stretch
// starts after a routine's end, where the pass holds nothing over, so two
// stretches can be followed at once; their regions are numbered from listed_
// on in each, and each file by its first reference in each.
struct Analyzer::OwnerPart {
    std::size_t first = 0, last = 0; // records
    std::uint64_t listedLines = 0;
    std::uint64_t noLine[NoLineKinds] = {};
    std::vector<NodeSums> sums; // per listed routine
    std::vector<CallNode> regions;
    LargeVector<Source> found; // each reference, in listing order
    std::vector<std::string_view> files;
    std::unordered_map<std::string_view, std::size_t> fileIds;
    std::vector<std::size_t> pendingLabels; // labels waiting for their first code line
    std::vector<std::size_t> labelRecords;
};

// Follows the labels over a stretch (see OwnerPart).
void Analyzer::ownersOf(OwnerPart& part) {
    std::optional<std::uint32_t> block; // the listed routine whose label block this is
    std::string_view blockLabel;        // a block's label the table does not list
    std::optional<std::uint32_t> region;
    constexpr std::size_t none = SIZE_MAX;
    std::size_t reference = none; // into part.found
    auto fileLine = [](std::uint64_t file, std::uint32_t line) { return file << 32 | line; };
    std::size_t lastFile = 0;
    int splitAfter = 0; // lines until the region ends
    const std::string_view listing = lines_.Text();
    auto newRegion = [&](const Record& first, std::string_view label) {
        CallNode& node = part.regions.emplace_back();
        node.Name =
            label.empty() ? "(code at " + HexAddressText(first.address) + ")" : std::string(label);
        node.Address = first.address;
        return static_cast<std::uint32_t>(listed_ + part.regions.size() - 1);
    };
    for (std::size_t index = part.first; index < part.last; ++index) {
        Record& r = record(index);
        switch (r.kind) {
        case LineKind::Label: {
            const std::string_view name = labelName(lines_[r.line]);
            if (!isLocalLabel(name)) {
                const std::uint32_t found = byName_.Find(name, nodeName());
                if (found != NameIndex::None && found < listed_) {
                    block = found;
                    blockLabel = {};
                    reference = none;
                } else if (!block) {
                    blockLabel = name;
                }
                region.reset();
            }
            part.pendingLabels.push_back(index);
            part.labelRecords.push_back(index);
            break;
        }
        case LineKind::End:
            block.reset();
            blockLabel = {};
            region.reset();
            reference = none;
            break;
        case LineKind::Reference: {
            const std::string_view file(listing.data() + lines_.LineStart(r.line) + 1, r.at);
            if (part.files.empty() || file != part.files[lastFile]) {
                auto [f, newFile] = part.fileIds.try_emplace(file, part.files.size());
                if (newFile)
                    part.files.push_back(file);
                lastFile = f->second;
            }
            // Each reference apart; the same line's are merged later.
            reference = part.found.size();
            part.found.push_back(
                {fileLine(lastFile, static_cast<std::uint32_t>(r.address)), r.line, 0});
            break;
        }
        case LineKind::Code:
        case LineKind::Data: {
            part.listedLines += r.size;
            std::optional<std::uint32_t> owner; // as findListedOwners left it
            if (r.owner != UINT32_MAX)
                owner = r.owner;
            if (owner)
                part.sums[*owner].rangeSize += r.size;
            if (!owner && block)
                owner = block;
            const bool data = r.kind == LineKind::Data;
            if (!owner && !data) {
                if (region &&
                    std::binary_search(callTargets_.begin(), callTargets_.end(), r.address))
                    region.reset();
                if (!region) {
                    region = newRegion(r, blockLabel);
                    splitAfter = 0;
                }
                blockLabel = {};
                owner = region;
                part.noLine[static_cast<std::size_t>(NoLineKind::OutsideTable)] += r.size;
                part.regions[*region - listed_].Size += r.size;
            } else if (!owner) {
                region.reset();
                part.noLine[static_cast<std::size_t>(NoLineKind::Constant)] += r.size;
            } else if (data) {
                part.noLine[static_cast<std::size_t>(NoLineKind::DataInRoutine)] += r.size;
            } else if (reference != none && block == owner) {
                part.found[reference].size += r.size;
            } else {
                part.noLine[static_cast<std::size_t>(NoLineKind::BeforeFirstReference)] += r.size;
            }
            if (owner) {
                r.owner = *owner;
                std::size_t& firstLine = *owner < listed_
                                             ? part.sums[*owner].firstLine
                                             : part.regions[*owner - listed_].FirstLine;
                std::size_t& lastLine = *owner < listed_ ? part.sums[*owner].lastLine
                                                         : part.regions[*owner - listed_].LastLine;
                firstLine = std::min<std::size_t>(firstLine, r.line);
                lastLine = std::max<std::size_t>(lastLine, r.line);
            }
            for (std::size_t l : part.pendingLabels) {
                record(l).address = r.address;
                record(l).owner = r.owner;
            }
            part.pendingLabels.clear();
            // A region ends with an unconditional jump or a return (after
            // its delay slots): each reset or vector stub stands alone.
            if (splitAfter && owner == region && --splitAfter == 0)
                region.reset();
            if (region && owner == region && (r.op == Op::Jump || r.op == Op::Return))
                splitAfter = 1 + static_cast<int>(code().delaySlots);
            if (splitAfter && owner == region && --splitAfter == 0)
                region.reset();
            break;
        }
        }
    }
}

// Owners, regions, labels and the ROM per source line: one pass over the
// records, in two stretches at once on a large listing.
void Analyzer::assignOwners() {
    std::sort(callTargets_.begin(), callTargets_.end());
    OwnerPart parts[2];
    // The second stretch starts after the first routine's end past the middle.
    std::size_t split = recordCount_;
    if (recordCount_ >= halfOf(CurrentTuning().CallsReadInTwoLines))
        for (std::size_t k = recordCount_ / 2; k < recordCount_; ++k)
            if (record(k).kind == LineKind::End) {
                split = k + 1;
                break;
            }
    parts[0].last = parts[1].first = split;
    parts[1].last = recordCount_;
    for (OwnerPart& part : parts) {
        part.sums.resize(listed_);
        part.found.reserve(
            references_ * (part.last - part.first) / std::max<std::size_t>(recordCount_, 1) + 1);
    }
    if (parts[1].first < parts[1].last)
        parallel::Both([&] { ownersOf(parts[0]); }, [&] { ownersOf(parts[1]); });
    else
        ownersOf(parts[0]);
    // The two stretches as one: sums added, the second's regions after the
    // first's, its files by the first's numbers.
    for (OwnerPart& part : parts) {
        a_.ListedLines += part.listedLines;
        for (std::size_t k = 0; k < NoLineKinds; ++k)
            a_.NoLine[k] += part.noLine[k];
        for (std::size_t n = 0; n < listed_; ++n) {
            CallNode& node = a_.Nodes[n];
            node.RangeSize += part.sums[n].rangeSize;
            node.FirstLine = std::min(node.FirstLine, part.sums[n].firstLine);
            node.LastLine = std::max(node.LastLine, part.sums[n].lastLine);
        }
        for (CallNode& region : part.regions)
            a_.Nodes.push_back(std::move(region));
    }
    if (const std::size_t before = parts[0].regions.size(); before && !parts[1].regions.empty())
        for (std::size_t k = parts[1].first; k < parts[1].last; ++k) {
            Record& r = record(k);
            if (r.owner != UINT32_MAX && r.owner >= listed_)
                r.owner += static_cast<std::uint32_t>(before);
        }
    for (std::size_t k = parts[1].first; k < parts[1].last && !parts[0].pendingLabels.empty(); ++k)
        if (const Record& r = record(k); r.kind == LineKind::Code || r.kind == LineKind::Data) {
            for (std::size_t l : parts[0].pendingLabels) {
                record(l).address = r.address;
                record(l).owner = r.owner;
            }
            break;
        }
    std::vector<std::string_view>& files = parts[0].files;
    std::vector<std::uint64_t> fileOf(parts[1].files.size());
    for (std::size_t f = 0; f < parts[1].files.size(); ++f) {
        auto [at, added] = parts[0].fileIds.try_emplace(parts[1].files[f], files.size());
        if (added)
            files.push_back(parts[1].files[f]);
        fileOf[f] = at->second;
    }
    LargeVector<Source>& found = parts[0].found;
    found.reserve(found.size() + parts[1].found.size());
    for (const Source& x : parts[1].found)
        found.push_back({fileOf[x.key >> 32] << 32 | (x.key & UINT32_MAX), x.listingLine, x.size});
    std::vector<std::size_t>& labelRecords = parts[0].labelRecords;
    labelRecords.insert(labelRecords.end(), parts[1].labelRecords.begin(),
                        parts[1].labelRecords.end());
    indexLabels(labelRecords);
    sourceLines(files, found);
    // Regions in address order, for a numeric target inside one.
    for (std::uint32_t n = static_cast<std::uint32_t>(listed_); n < a_.Nodes.size(); ++n)
        regions_.push_back(n);
    std::sort(regions_.begin(), regions_.end(), [&](std::uint32_t x, std::uint32_t y) {
        return a_.Nodes[x].Address < a_.Nodes[y].Address;
    });
    // No node is added from here on: the names stay where they are.
    for (std::uint32_t n : regions_)
        byName_.Add(a_.Nodes[n].Name, n, nodeName());
}

// Each label's places, a name's side by side in listing order: the index
// gives a name's first place, which holds where they lie. The places and
// their names' hashes first, then the index, each slot asked for a few
// names ahead: both passes would wait for memory at every label otherwise.
void Analyzer::indexLabels(const std::vector<std::size_t>& labelRecords) {
    std::vector<std::uint32_t> hashes;
    hashes.reserve(labelRecords.size());
    for (const std::size_t index : labelRecords) {
        const Record& r = record(index);
        if (r.owner == UINT32_MAX)
            continue;
        const std::string_view name = labelName(lines_[r.line]);
        places_.push_back({r.owner, r.address, name, 0, 0});
        hashes.push_back(NameIndex::HashOf(name));
    }
    const std::size_t ahead = CurrentTuning().PrefetchItemsAhead;
    std::vector<std::uint32_t> firstOf(places_.size()); // per place: its name's first place
    for (std::size_t k = 0; k < places_.size(); ++k) {
        if (ahead > 0 && ahead < hashes.size() - k)
            labels_.Prefetch(hashes[k + ahead]);
        firstOf[k] =
            labels_.Add(places_[k].name, hashes[k], static_cast<std::uint32_t>(k), placeName());
        ++places_[firstOf[k]].end; // its count for now
    }
    std::uint32_t at = 0;
    for (LabelPlace& p : places_)
        if (p.end > 0) {
            p.begin = at;
            at += p.end;
            p.end = p.begin;
        }
    grouped_.resize(places_.size());
    for (std::uint32_t k = 0; k < places_.size(); ++k)
        grouped_[places_[firstOf[k]].end++] = {places_[k].node, places_[k].address};
}

} // namespace calls
