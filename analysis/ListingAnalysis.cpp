#include "ListingAnalysis.h"

#include "platform/core/SysUtils.h"
#include "support/TextRoutines.h"

namespace {

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimmedView(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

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

SectionBounds FindSection(const TStringList& lines, std::string_view header,
                          const std::function<void()>& pump) {
    SectionBounds bounds;
    const auto count = static_cast<std::uint32_t>(lines.Count());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pump)
            pump();
        const std::string_view line = lines[i];
        if (trimmedView(line) == header)
            bounds.First = i + 3;
        if (bounds.First != 0) {
            if (i == count - 1) {
                bounds.Last = i;
                break;
            }
            if (bounds.First < i && contains(line, "//**")) {
                bounds.Last = i - 1;
                break;
            }
        }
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
    std::string name(trimmed.substr(at + 3));
    const std::size_t open = pos("[", name);
    const std::size_t close = pos("]", name);
    if (open != 0 && close != 0) {
        if (close > open)
            Delete(name, static_cast<std::int64_t>(open),
                   static_cast<std::int64_t>(close - open + 1));
        name = Trim(name);
    }
    declaredName = std::move(name);
    return true;
}

bool IsSourceReference(std::string_view line, std::string_view sourceExt) {
    return (!sourceExt.empty() && contains(line, sourceExt)) || contains(line, ".mpas") ||
           contains(line, ".c") || contains(line, ".mbas");
}

std::string UnitNameOf(std::string_view line, std::string_view sourceExt) {
    std::string rest(line.substr(line.empty() ? 0 : 1));
    std::size_t p = sourceExt.empty() ? 0 : pos(sourceExt, rest);
    if (p == 0)
        p = pos(".mpas", rest);
    if (p == 0)
        p = pos(".c", rest);
    if (p == 0)
        p = pos(".mbas", rest);
    if (p != 0)
        Delete(rest, CheckedU8(static_cast<std::int64_t>(p)), ShortStringLength);
    return Trim(rest);
}

std::string DisplayName(const ROMItem& item, const std::string& selection) {
    std::string name = item.RoutineName.empty() ? item.ConstantName : item.RoutineName;
    if (!selection.empty() && name.starts_with(selection))
        name.erase(0, selection.size());
    if (!name.empty() && name.front() == '_')
        name.erase(0, 1);
    return name;
}

void TNameList::Add(const std::string& name) {
    if (lookup_ == Lookup::Linear)
        linear_.Add(name);
    else
        first_.try_emplace(AnsiUpperCase(name), count_);
    ++count_;
}

int TNameList::IndexOf(std::string_view name) const {
    if (lookup_ == Lookup::Linear)
        return linear_.IndexOf(name);
    auto found = first_.find(AnsiUpperCase(name));
    return found == first_.end() ? -1 : found->second;
}

TListingAnalyzer::TListingAnalyzer(const TStringList& lines, std::string deviceName,
                                   std::string sourceExt, std::vector<ROMItem>& items,
                                   std::vector<ModuleItem>& modules, std::uint32_t& totalSize,
                                   std::function<void()> pump, TNameList::Lookup lookup)
    : lines_(lines), lookup_(lookup), deviceName_(std::move(deviceName)),
      sourceExt_(std::move(sourceExt)), scaled_(HasScaledSizes(deviceName_)), items_(items),
      modules_(modules), totalSize_(totalSize), pump_(std::move(pump)) {
    for (std::size_t m = 0; m < modules_.size(); ++m)
        moduleIndex_.try_emplace(modules_[m].Name, m);
}

SectionBounds TListingAnalyzer::Find(std::string_view header) const {
    return FindSection(lines_, header, pump_);
}

void TListingAnalyzer::LocationStage(SectionBounds section, ItemKind kind) {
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
        const std::string name = Trim(Copy(line, p2 + 1, ShortStringLength));
        (kind == ItemKind::Routine ? item.RoutineName : item.ConstantName) = name;

        const std::int32_t size = StrToInt(CopyRange(line, p1 + 1, p2 - 1));
        if (size < 0)
            throw ERangeError();
        item.Size = static_cast<std::uint32_t>(size);
        item.ListedSize = item.Size;
        if (scaled_)
            item.Size = static_cast<std::uint32_t>(CheckedMulI32(size, 3)) >> 1;

        std::string address = CopyRange(line, 1, p1 - 1);
        if (const std::size_t hex = Pos("0x", address); hex != 0) {
            Delete(address, static_cast<std::int64_t>(hex), 2);
            Insert("$", address, static_cast<std::int64_t>(hex));
        }
        item.Address = Trim(address);
        item.UnitName.clear();
        (kind == ItemKind::Routine ? item.ConstantName : item.RoutineName).clear();
        names_.Add(name);
    }
}

void TListingAnalyzer::AddModuleSize(const std::string& name, std::uint32_t size) {
    auto found = moduleIndex_.find(name);
    if (found != moduleIndex_.end()) {
        ModuleItem& module = modules_[found->second];
        module.Size = CheckedAddU32(module.Size, size);
        return;
    }
    moduleIndex_.emplace(name, modules_.size());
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
    std::size_t j = 0;
    while (j < section.First && j < count) {
        pump();
        const std::string_view trimmed = trimmedView(lines_[j]);
        CheckedU16(static_cast<std::int64_t>(trimmed.size()));
        const bool shaped = kind == ItemKind::Routine ? IsLabelLine(trimmed, name)
                                                      : IsDeclarationLine(trimmed, name);
        const int k = shaped ? names_.IndexOf(name) : -1;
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
    names_ = TNameList(lookup_);
    LocationStage(routines, ItemKind::Routine);
    AttributionScan(routines, ItemKind::Routine);
    if (hooks.afterRoutines)
        hooks.afterRoutines(modules_.size());
    const SectionBounds constants = Find(ConstantsHeader);
    if (constants.Found()) {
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
