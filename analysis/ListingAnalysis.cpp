#include "ListingAnalysis.h"

#include "platform/core/SysUtils.h"
#include "platform/core/Tuning.h"
#include "support/TextRoutines.h"

#include <algorithm>
#include <array>

namespace {

// What a line holds, for the runs without a pump (see TListingAnalyzer::marks).
enum : std::uint8_t {
    HoldsSectionMark = 1,     // "//**"
    HoldsDeclarationMark = 2, // ":: ", and no tab inside
    EndsWithColon = 4,        // its last character but blanks is ":", and it may be a label
};

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

std::size_t Count(const TStringList& lines) {
    return static_cast<std::size_t>(lines.Count());
}

// 1-based position of the first occurrence, 0 when absent.
std::size_t pos(std::string_view part, std::string_view s) {
    std::size_t at = s.find(part);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Whether s trimmed could begin with text's first character: a quick test
// that spares trimming nearly every line.
bool mayStart(std::string_view s, std::string_view text) {
    if (text.empty())
        return true;
    for (char c : s)
        if (!IsTrimmedCharacter(c))
            return c == text.front();
    return false;
}

// The last character of s trimmed, or 0 when s is blank.
char lastOfTrimmed(std::string_view s) {
    for (std::size_t e = s.size(); e > 0; --e)
        if (!IsTrimmedCharacter(s[e - 1]))
            return s[e - 1];
    return 0;
}

} // namespace

namespace {
TStringList listOf(const std::vector<std::string>& lines) {
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    return list;
}
} // namespace

SectionBounds FindSection(const std::vector<std::string>& lines, std::string_view header) {
    return FindSection(listOf(lines), header);
}

namespace {
// One line's part in finding a section: is it the header, and does it end
// the section? True when the bounds are found.
bool visitLine(const TStringList& lines, std::string_view header, std::uint32_t i,
               SectionBounds& bounds) {
    const auto count = static_cast<std::uint32_t>(lines.Count());
    const std::string_view line = lines[i];
    if (mayStart(line, header) && TrimmedView(line) == header)
        bounds.First = i + 3;
    if (bounds.First != 0) {
        if (i == count - 1) {
            bounds.Last = i;
            return true;
        }
        if (bounds.First < i && contains(line, SectionMark)) {
            bounds.Last = i - 1;
            return true;
        }
    }
    return false;
}
} // namespace

std::vector<std::uint32_t> LinesHolding(const TStringList& lines, std::string_view part) {
    std::vector<std::uint32_t> found;
    const std::string_view text = lines.Text();
    const auto count = static_cast<std::uint32_t>(lines.Count());
    std::uint32_t i = 0;
    for (std::size_t at = FindText(text, part, 0); at != std::string_view::npos && i < count;
         at = i < count ? FindText(text, part, lines.LineStart(i)) : std::string_view::npos) {
        while (i < count && lines.LineEnd(i) < at + part.size())
            ++i;
        if (i < count)
            found.push_back(i++);
    }
    return found;
}

SectionBounds FindSection(const TStringList& lines, std::string_view header,
                          const std::vector<std::uint32_t>& marked) {
    SectionBounds bounds;
    const auto count = static_cast<std::uint32_t>(lines.Count());
    for (std::uint32_t i : marked)
        if (visitLine(lines, header, i, bounds))
            return bounds;
    if (count > 0 && (marked.empty() || marked.back() != count - 1))
        visitLine(lines, header, count - 1, bounds);
    return bounds;
}

SectionBounds FindSection(const TStringList& lines, std::string_view header,
                          const std::function<void()>& pump) {
    // The header and every section end hold the mark: only the lines that
    // hold it and the last line can change the bounds. With a pump (the
    // window) every line is examined, one pump each.
    if (!pump && contains(header, SectionMark))
        return FindSection(lines, header, LinesHolding(lines, SectionMark));
    SectionBounds bounds;
    const auto count = static_cast<std::uint32_t>(lines.Count());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pump)
            pump();
        if (visitLine(lines, header, i, bounds))
            break;
    }
    return bounds;
}

bool IsLabelLine(std::string_view trimmed, std::string& labelName) {
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.back() != ':' ||
        trimmed.substr(0, 2) == "L_")
        return false;
    labelName.assign(trimmed.substr(0, trimmed.size() - 1));
    return true;
}

bool IsDeclarationLine(std::string_view trimmed, std::string& declaredName) {
    if (trimmed.empty() || contains(trimmed, "\t"))
        return false;
    const std::size_t at = trimmed.find(":: ");
    if (at == std::string_view::npos)
        return false;
    // Built in declaredName itself, whose room the next line reuses.
    const std::string_view name = trimmed.substr(at + 3);
    const std::size_t open = pos("[", name);
    const std::size_t close = pos("]", name);
    if (open == 0 || close == 0) {
        declaredName.assign(name);
        return true;
    }
    if (close > open) // without "[" to "]"
        declaredName.assign(name.substr(0, open - 1)).append(name.substr(close));
    else
        declaredName.assign(name);
    const std::string_view kept = TrimmedView(declaredName);
    const auto from = static_cast<std::size_t>(kept.data() - declaredName.data());
    declaredName.erase(from + kept.size());
    declaredName.erase(0, from);
    return true;
}

bool IsSourceReference(std::string_view line, std::string_view sourceExt) {
    return (!sourceExt.empty() && contains(line, sourceExt)) || contains(line, ".mpas") ||
           contains(line, ".c") || contains(line, ".mbas");
}

std::string UnitNameOf(std::string_view line, std::string_view sourceExt) {
    const std::string_view rest = line.substr(line.empty() ? 0 : 1);
    std::size_t p = sourceExt.empty() ? 0 : pos(sourceExt, rest);
    if (p == 0)
        p = pos(".mpas", rest);
    if (p == 0)
        p = pos(".c", rest);
    if (p == 0)
        p = pos(".mbas", rest);
    if (p == 0)
        return std::string(TrimmedView(rest));
    // Delete(rest, p, 255): what stands before p and what follows the 255 removed.
    const std::size_t at = CheckedU8(static_cast<std::int64_t>(p)) - 1;
    const std::size_t resume = at + static_cast<std::size_t>(ShortStringLength);
    if (resume >= rest.size())
        return std::string(TrimmedView(rest.substr(0, at)));
    return Trim(std::string(rest.substr(0, at)) + std::string(rest.substr(resume)));
}

std::string_view DisplayNameView(const ROMItem& item, std::string_view selection) {
    std::string_view name = item.RoutineName.empty() ? item.ConstantName : item.RoutineName;
    if (!selection.empty() && name.starts_with(selection))
        name.remove_prefix(selection.size());
    if (!name.empty() && name.front() == '_')
        name.remove_prefix(1);
    return name;
}

std::string DisplayName(const ROMItem& item, const std::string& selection) {
    return std::string(DisplayNameView(item, selection));
}

TListingAnalyzer::TListingAnalyzer(const TStringList& lines, std::string deviceName,
                                   std::string sourceExt, ROMItems& items,
                                   std::vector<ModuleItem>& modules, std::uint32_t& totalSize,
                                   std::function<void()> pump, TNameSearch* search)
    : lines_(lines), search_(search), deviceName_(std::move(deviceName)),
      sourceExt_(std::move(sourceExt)), scale_(ListingToShownScale(deviceName_)), items_(items),
      modules_(modules), totalSize_(totalSize), pump_(std::move(pump)) {
    for (std::size_t m = 0; m < modules_.size(); ++m)
        moduleIndex_.Add(modules_[m].Name, static_cast<std::uint32_t>(m), moduleName());
}

namespace {
// What one line holds for the marks. The rules of a look at each ":" and
// "/" in it: a "/" that begins SectionMark; a ":" that begins ":: ", with no
// tab in the trimmed line; a ":" with only blanks after it, in a line that
// is no comment and no internal label.
std::uint8_t marksOf(std::string_view line) {
    std::uint8_t marks = 0;
    if (contains(line, SectionMark))
        marks |= HoldsSectionMark;
    if (contains(line, ":: ") && !contains(TrimmedView(line), "\t"))
        marks |= HoldsDeclarationMark;
    if (lastOfTrimmed(line) == ':') {
        const std::string_view trimmed = TrimmedView(line);
        if (trimmed.front() != ';' && !trimmed.starts_with("L_"))
            marks |= EndsWithColon;
    }
    return marks;
}

void append(std::vector<std::uint32_t>& to, const std::vector<std::uint32_t>& from,
            std::uint32_t first) {
    to.reserve(to.size() + from.size());
    for (std::uint32_t line : from)
        to.push_back(first + line);
}
} // namespace

void TListingMarks::Sift(std::uint32_t index, std::string_view line) {
    const std::uint8_t marks = marksOf(line);
    const bool longer = line.size() > Longer;
    if (marks & HoldsSectionMark)
        Sections.push_back(index);
    if (longer || (marks & EndsWithColon))
        Scans[0].push_back(index);
    if (longer || (marks & HoldsDeclarationMark))
        Scans[1].push_back(index);
}

std::unique_ptr<TLineSieve> TListingMarks::Fork() const {
    return std::make_unique<TListingMarks>();
}

void TListingMarks::Join(TLineSieve& next, std::uint32_t first) {
    auto& marks = static_cast<TListingMarks&>(next);
    append(Sections, marks.Sections, first);
    append(Scans[0], marks.Scans[0], first);
    append(Scans[1], marks.Scans[1], first);
}

const TListingMarks& TListingAnalyzer::marks() {
    if (!marks_) {
        lines_.Sift(ownMarks_.emplace());
        marks_ = &*ownMarks_;
    }
    return *marks_;
}

SectionBounds TListingAnalyzer::Find(std::string_view header) {
    // Without marks from the split, a run that pumps looks at every line.
    if (!contains(header, SectionMark) || (pump_ && !marks_))
        return FindSection(lines_, header, pump_);
    // Both sections come from one search for the mark.
    return FindSection(lines_, header, marks().Sections);
}

void TListingAnalyzer::LocationStage(SectionBounds section, ItemKind kind) {
    // Each name is added a few items after its own: its slot in the name
    // table, which is far from the last one, is asked for when it is found.
    const std::size_t ahead =
        std::min<std::size_t>(CurrentTuning().PrefetchItemsAhead,
                              section.Last >= section.First ? section.Last - section.First + 1 : 0);
    std::vector<std::pair<std::size_t, std::uint32_t>> pending(ahead); // item and hash
    std::size_t pendingFirst = 0;
    std::size_t pendingCount = 0;
    const auto addName = [&](std::size_t item, std::uint32_t hash) {
        const ROMItem& added = items_[item];
        const std::string& name =
            kind == ItemKind::Routine ? added.RoutineName : added.ConstantName;
        if (search_)
            search_->Add(name);
        else
            names_.Add(name, hash);
    };
    const auto addPending = [&] {
        const auto [item, hash] = pending[pendingFirst];
        pendingFirst = (pendingFirst + 1) % ahead;
        --pendingCount;
        addName(item, hash);
    };
    for (std::uint32_t i = section.First; i <= section.Last && i < Count(lines_); ++i) {
        pump();
        const std::string_view line = lines_[i];
        const std::uint8_t p1 = CheckedU8(static_cast<std::int64_t>(pos("[", line)));
        const std::uint8_t p2 = CheckedU8(static_cast<std::int64_t>(pos("]", line)));
        if (p1 == 0 || p2 == 0)
            continue;
        if (items_.size() >= MaxItems)
            throw ERangeError();
        ROMItem& item = items_.emplace_back();
        const std::string_view name = TrimmedView(CopyView(line, p2 + 1, ShortStringLength));
        (kind == ItemKind::Routine ? item.RoutineName : item.ConstantName) = name;

        // CopyRange's count, with its checked arithmetic.
        const std::int32_t sizeCount =
            CheckedAddI32(CheckedSubI32(p2 - 1, static_cast<std::int64_t>(p1) + 1), 1);
        const std::int32_t size = StrToInt(CopyView(line, p1 + 1, sizeCount));
        if (size < 0)
            throw ERangeError();
        item.Size = static_cast<std::uint32_t>(size);
        item.ListedSize = item.Size;
        item.Size = ShownSize(item.ListedSize, scale_);

        // The text before "[" with its first "0x" shown as "$", trimmed.
        const std::string_view address =
            CopyView(line, 1, CheckedAddI32(CheckedSubI32(p1 - 1, 1), 1));
        if (const std::size_t hex = address.find("0x"); hex != std::string_view::npos) {
            std::string_view before = address.substr(0, hex);
            std::string_view after = address.substr(hex + 2);
            while (!before.empty() && IsTrimmedCharacter(before.front()))
                before.remove_prefix(1);
            while (!after.empty() && IsTrimmedCharacter(after.back()))
                after.remove_suffix(1);
            item.Address.reserve(before.size() + 1 + after.size());
            item.Address.append(before).append(1, '$').append(after);
        } else {
            item.Address = TrimmedView(address);
        }
        item.UnitName.clear();
        (kind == ItemKind::Routine ? item.ConstantName : item.RoutineName).clear();
        const std::uint32_t hash = TNameList::HashOf(name);
        if (ahead == 0) {
            addName(items_.size() - 1, hash);
            continue;
        }
        names_.Prefetch(hash);
        if (pendingCount == ahead)
            addPending();
        pending[(pendingFirst + pendingCount++) % ahead] = {items_.size() - 1, hash};
    }
    while (pendingCount > 0)
        addPending();
}

void TListingAnalyzer::AddModuleSize(const std::string& name, std::uint32_t size) {
    // Routines of one unit mostly follow each other: the last unit first.
    if (lastModule_ < modules_.size() && modules_[lastModule_].Name == name) {
        ModuleItem& module = modules_[lastModule_];
        module.Size = CheckedAddU32(module.Size, size);
        return;
    }
    const auto next = static_cast<std::uint32_t>(modules_.size());
    const std::uint32_t found = moduleIndex_.Add(name, next, moduleName());
    lastModule_ = found;
    if (found != next) {
        ModuleItem& module = modules_[found];
        module.Size = CheckedAddU32(module.Size, size);
        return;
    }
    modules_.push_back({name, size});
}

void TListingAnalyzer::attribute(int k, const std::string& unit, ItemKind kind) {
    ROMItem& item = items_[static_cast<std::size_t>(k)];
    item.UnitName = unit;
    AddModuleSize(unit, item.Size);
    totalSize_ = CheckedAddU32(totalSize_, item.Size);
    std::string& name = kind == ItemKind::Routine ? item.RoutineName : item.ConstantName;
    if (!unit.empty() && name.starts_with(unit))
        name.erase(0, unit.size());
}

void TListingAnalyzer::AttributionScan(SectionBounds section, ItemKind kind) {
    // The code part ends before the section's first line, and in any case at
    // the listing's last line (a header among the last three lines).
    const std::size_t count = Count(lines_);
    std::string name;
    const std::uint8_t wanted = kind == ItemKind::Routine ? EndsWithColon : HoldsDeclarationMark;
    // Only the lines the marks name can do anything: marks the split found,
    // or, without a pump, ones found now.
    const std::vector<std::uint32_t>* visits =
        pump_ && !marks_ ? nullptr : &marks().Scans[kind == ItemKind::Routine ? 0 : 1];
    const std::size_t linesAhead = CurrentTuning().PrefetchLinesAhead;
    std::size_t next = 0;
    std::size_t j = 0;
    std::size_t cursor = 0; // where the names found so far lead
    while (j < section.First && j < count) {
        if (visits) {
            while (next < visits->size() && (*visits)[next] < j)
                ++next;
            if (next == visits->size())
                break;
            j = (*visits)[next];
            if (j >= section.First || j >= count)
                break;
            // The lines are far apart: ask for those a few visits ahead now,
            // a label's line and the two after it, where its unit is named.
            if (linesAhead > 0 && linesAhead < visits->size() - next) {
                const std::size_t ahead = (*visits)[next + linesAhead];
                const char* text = lines_.Text().data();
                for (std::size_t line = ahead; line <= std::min(ahead + 2, count); ++line)
                    __builtin_prefetch(text + lines_.LineStart(line));
            }
        }
        pump();
        const std::string_view line = lines_[j];
        // A label ends with ":" and a declaration holds ":: "; most lines are
        // neither and need no trimming. Only a line that long can fail the check.
        const bool longer = line.size() > 65535;
        if (longer)
            CheckedU16(static_cast<std::int64_t>(TrimmedView(line).size()));
        // A visited line is a candidate, unless it is there for its length.
        const bool candidate = visits ? !longer || (marksOf(line) & wanted) != 0
                               : kind == ItemKind::Routine ? lastOfTrimmed(line) == ':'
                                                           : contains(line, ":: ");
        const std::string_view trimmed = candidate ? TrimmedView(line) : std::string_view();
        const bool shaped =
            candidate && (kind == ItemKind::Routine ? IsLabelLine(trimmed, name)
                                                    : IsDeclarationLine(trimmed, name));
        const int k = !shaped   ? -1
                      : search_ ? search_->IndexOf(name)
                                : names_.IndexOf(name, cursor);
        if (k >= 0) {
            if (kind == ItemKind::Routine)
                ++j;
            // Forward to the next source-reference line, at most up to the
            // section's first line; no pumps on the way.
            bool found = false;
            while (j < count) {
                if (IsSourceReference(lines_[j], sourceExt_)) {
                    found = true;
                    break;
                }
                if (j >= section.First)
                    break;
                ++j;
            }
            if (found)
                attribute(k, UnitNameOf(lines_[j], sourceExt_), kind);
        }
        ++j;
    }
}

bool TListingAnalyzer::Run(const AnalysisHooks& hooks) {
    const SectionBounds routines = Find(RoutinesHeader);
    if (!routines.Found())
        return false;
    names_ = TNameList();
    if (search_)
        search_->Clear();
    // Room for both sections at once; without a pump the constants' bounds
    // cost nothing more to find now, and finding them changes nothing.
    auto lines = [](SectionBounds s) -> std::size_t {
        return s.Found() && s.Last >= s.First ? s.Last - s.First + 1 : 0;
    };
    const std::size_t room =
        lines(routines) + (pump_ ? std::size_t{0} : lines(Find(ConstantsHeader)));
    names_.Reserve(room);
    items_.reserve(items_.size() + room);
    LocationStage(routines, ItemKind::Routine);
    AttributionScan(routines, ItemKind::Routine);
    if (hooks.afterRoutines)
        hooks.afterRoutines(modules_.size());
    const SectionBounds constants = Find(ConstantsHeader);
    if (constants.Found()) {
        if (constants.Last >= constants.First) {
            names_.Reserve(static_cast<std::size_t>(names_.Count()) + lines(constants));
            items_.reserve(items_.size() + lines(constants));
        }
        LocationStage(constants, ItemKind::Constant);
        AttributionScan(constants, ItemKind::Constant);
    }
    if (hooks.afterAttribution)
        hooks.afterAttribution(items_.size());
    names_ = TNameList(); // the name list lives for one run
    AddModuleSize(std::string(AllModules), totalSize_);
    return true;
}

AnalysisResult AnalyzeListing(const std::vector<std::string>& lines, const std::string& deviceName,
                              const std::string& sourceExt) {
    return AnalyzeListing(listOf(lines), deviceName, sourceExt);
}

AnalysisResult AnalyzeListing(const TStringList& lines, const std::string& deviceName,
                              const std::string& sourceExt, const std::function<void()>& pump) {
    AnalysisResult result;
    TListingAnalyzer analyzer(lines, deviceName, sourceExt, result.Items, result.Modules,
                              result.TotalSize, pump);
    AnalysisHooks hooks;
    hooks.afterRoutines = [&](std::size_t units) { result.RoutineUnits = units; };
    result.HasRoutines = analyzer.Run(hooks);
    return result;
}
