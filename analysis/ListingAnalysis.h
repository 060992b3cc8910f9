#pragma once

// Reading a compiler listing: the two location sections, the location table,
// the attribution of every entry to a unit, and the unit totals. No widget:
// the window and the report tool both run it.

#include "analysis/Listing.h"
#include "analysis/NameIndex.h"
#include "analysis/NameList.h"
#include "analysis/device/SizeUnits.h"
#include "platform/core/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view RoutinesHeader = "//** Routines locations **";
inline constexpr std::string_view ConstantsHeader = "//** Constants locations **";
inline constexpr std::string_view AllModules = "All__";

// The item index is 16 bits wide, so a table holds at most 65536 items.
inline constexpr std::size_t MaxItems = 65536;
// Names and trailing texts are short strings of at most 255 characters.
inline constexpr std::int64_t ShortStringLength = 255;

// What every section header and every line that ends a section holds.
inline constexpr std::string_view SectionMark = "//**";

// First and last line of a section; 0 in either means not found.
struct SectionBounds {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    bool Found() const { return First != 0 && Last != 0; }
};

// The section's bounds; pump runs once per line examined.
SectionBounds FindSection(const TStringList& lines, std::string_view header,
                          const std::function<void()>& pump = {});
SectionBounds FindSection(const std::vector<std::string>& lines, std::string_view header);
// The same from the lines that hold SectionMark (in order, see LinesHolding),
// which are all that can matter but for the last line.
SectionBounds FindSection(const TStringList& lines, std::string_view header,
                          const std::vector<std::uint32_t>& marked);
// The lines that hold part, in order, found by one search of the whole text.
std::vector<std::uint32_t> LinesHolding(const TStringList& lines, std::string_view part);

// Line shapes. The trimmed forms take a line that is already trimmed.
bool IsLabelLine(std::string_view trimmed, std::string& labelName);
bool IsDeclarationLine(std::string_view trimmed, std::string& declaredName);
bool IsSourceReference(std::string_view line, std::string_view sourceExt);
// The unit name of a source-reference line; ERangeError when the extension
// lies beyond position 255.
std::string UnitNameOf(std::string_view line, std::string_view sourceExt);

enum class ItemKind { Routine, Constant };

// The name an item shows under a module selection: without the selection's
// name in front (case-sensitive) and then without one "_".
std::string DisplayName(const ROMItem& item, const std::string& selection);
// The same as a view of the item's name.
std::string_view DisplayNameView(const ROMItem& item, std::string_view selection);

// Where the window writes its count labels during a run.
struct AnalysisHooks {
    std::function<void(std::size_t units)> afterRoutines;    // after the routines scan
    std::function<void(std::size_t items)> afterAttribution; // after both scans
};

// What a run without a pump needs to know of a listing's lines to visit only
// those that can matter: found by one pass over the text, which can be the
// split itself (see TLineSieve), as the lines are at hand.
class TListingMarks : public TLineSieve {
public:
    TListingMarks() : TLineSieve('/', ':', 65535) {}
    void Sift(std::uint32_t index, std::string_view line) override;
    std::unique_ptr<TLineSieve> Fork() const override;
    void Join(TLineSieve& next, std::uint32_t first) override;

    // The lines that hold SectionMark, in order.
    std::vector<std::uint32_t> Sections;
    // The lines the routines and the constants scan visit, in order: their
    // candidates (a label, a declaration) and every line longer than 16 bits.
    std::vector<std::uint32_t> Scans[2];
};

// One run over the listing, filling items, modules and the total, which the
// caller owns and which keep what was built when an error ends the run.
class TListingAnalyzer {
public:
    TListingAnalyzer(const TStringList& lines, std::string deviceName, std::string sourceExt,
                     ROMItems& items, std::vector<ModuleItem>& modules, std::uint32_t& totalSize,
                     std::function<void()> pump = {}, TNameSearch* search = nullptr);

    // The whole run. Returns false when the listing has no routines section.
    bool Run(const AnalysisHooks& hooks);
    // Marks found while the lines were split; they must outlive the run.
    void UseMarks(const TListingMarks& marks) { marks_ = &marks; }

    // The stages, in the order Run takes them.
    SectionBounds Find(std::string_view header);
    void LocationStage(SectionBounds section, ItemKind kind);
    void AttributionScan(SectionBounds section, ItemKind kind);
    void AddModuleSize(const std::string& name, std::uint32_t size);

    TNameList& NameList() { return names_; }

private:
    void pump() const {
        if (pump_)
            pump_();
    }
    void attribute(int k, const std::string& unit, ItemKind kind);

    const TStringList& lines_;
    TNameSearch* search_; // instead of names_, where given
    std::string deviceName_;
    std::string sourceExt_;
    SizeScale scale_; // listing -> shown
    ROMItems& items_;
    std::vector<ModuleItem>& modules_;
    std::uint32_t& totalSize_;
    std::function<void()> pump_;
    TNameList names_;
    auto moduleName() const {
        return [this](std::uint32_t m) { return std::string_view(modules_[m].Name); };
    }
    // Without a pump, the lines that matter, found in one pass over the text
    // (while the lines were split, when the caller gives them), so that the
    // searches for the sections and the scans read no line twice.
    const TListingMarks& marks();
    const TListingMarks* marks_ = nullptr;
    std::optional<TListingMarks> ownMarks_;
    NameIndex moduleIndex_;             // each module's first index by its name
    std::size_t lastModule_ = SIZE_MAX; // the module AddModuleSize last added to
};

// The plain result of one run, for callers without a window.
struct AnalysisResult {
    bool HasRoutines = false;
    ROMItems Items;
    std::vector<ModuleItem> Modules;
    std::uint32_t TotalSize = 0;
    std::size_t RoutineUnits = 0; // units that received a routine
};

AnalysisResult AnalyzeListing(const TStringList& lines, const std::string& deviceName,
                              const std::string& sourceExt, const std::function<void()>& pump = {});
AnalysisResult AnalyzeListing(const std::vector<std::string>& lines, const std::string& deviceName,
                              const std::string& sourceExt);
