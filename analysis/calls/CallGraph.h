#pragma once

// Who calls whom, from the code part of a listing already loaded: each
// routine's calls, jumps and returns, the entry points and interrupts, the
// deepest call chain against the device's hardware return stack, what
// removing a routine saves (its dominator subtree), and the ROM each source
// line takes. Every size is in the listing's units (what the location table
// counts); the reports convert. No widget.

#include "analysis/Listing.h"
#include "analysis/device/Family.h"
#include "platform/core/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the listing says before this line is code; the symbol lists follow.
inline constexpr std::string_view SymbolListMark = "Symbol List:";
// A register load counts for an indirect call this many instructions back.
inline constexpr std::size_t RegisterLoadWindow = 4;
// The longest chain a report prints; deeper ones end with "...".
inline constexpr std::size_t MaxChainShown = 64;

enum class CallEdgeKind : std::uint8_t {
    Call,    // one stack level
    Jump,    // none: reset and vector stubs
    Address, // the name is taken as a value: keeps the target, no level
};

struct CallEdge {
    std::uint32_t Target = 0;
    CallEdgeKind Kind = CallEdgeKind::Call;
};

// A node of the graph: a routine of the location table, or a run of code the
// table does not list (reset and vector stubs, start-up blocks).
struct CallNode {
    std::string Name;                // as the location table or label gives it
    std::optional<std::size_t> Item; // its index in Items, for a listed routine
    std::uint64_t Address = 0;
    std::uint64_t Size = 0;      // the table's size; a region's the sum of its lines
    bool Listed = false;         // in the location table
    std::uint64_t RangeSize = 0; // of the lines inside [Address, Address + Size)
    bool LocalCall = false;      // calls a label inside itself: one level more
    bool TaskSwitch = false;     // writes TOSL, TOSH or TOSU
    std::uint32_t IndirectSites = 0;
    // The listing lines (0-based) from its first line to its last.
    std::size_t FirstLine = SIZE_MAX, LastLine = 0;
    std::vector<CallEdge> Out;
    std::vector<std::uint32_t> Callers; // over call and jump edges, each once
};

// How deep a node's calls go, in return-stack levels.
struct CallDepth {
    std::uint32_t Levels = 0;
    bool AtLeast = false;             // an indirect call is reached: a lower bound
    bool Unbounded = false;           // a cycle of calls is reached
    bool Unknown = false;             // a task switch is reached
    std::vector<std::uint32_t> Chain; // the deepest chain, from the node itself
};

enum class EntryKind { Main, Interrupt, Reset };

struct CallEntry {
    std::uint32_t Node = 0;
    EntryKind Kind = EntryKind::Main;
    CallDepth Depth;
};

// The listing's lines without a source line, apart.
enum class NoLineKind { BeforeFirstReference, DataInRoutine, OutsideTable, Constant };
inline constexpr std::size_t NoLineKinds = 4;

struct SourceLineSize {
    std::string File;
    std::uint32_t Line = 0;
    std::string Text; // as the first reference quotes it, trimmed
    std::uint64_t Size = 0;
};

struct IndirectSite {
    std::uint32_t Node = 0;
    std::uint64_t Address = 0;
    std::size_t ListingLine = 0; // 0-based
};

struct CallAnalysis {
    DeviceFamily Family = DeviceFamily::Arm;
    std::optional<std::uint32_t> HardwareStack; // levels; none on a software stack
    std::vector<CallNode> Nodes;
    std::vector<CallEntry> Entries; // reset, main, then the interrupts by address
    std::vector<IndirectSite> Indirect;
    std::vector<std::vector<std::uint32_t>> Cycles; // each a cycle of calls, by name
    std::vector<std::uint32_t> Unreachable;         // listed routines no root reaches
    std::vector<CallDepth> Depths;                  // per node
    // The dominator tree under a root above the entries: each node's
    // immediate dominator (Root for the entries' own), its retained size,
    // and whether a root reaches it.
    static constexpr std::uint32_t Root = UINT32_MAX;
    std::vector<std::uint32_t> Dominator;
    std::vector<std::uint64_t> Retained;
    std::vector<bool> Reachable;
    std::uint64_t RootRetained = 0;
    // ROM per source line, biggest first, then by file and line; and the four
    // kinds without one. Both together add up to every code and data line.
    std::vector<SourceLineSize> Lines;
    std::uint64_t NoLine[NoLineKinds] = {};
    std::uint64_t ListedLines = 0; // the sizes of all code and data lines

    // The worst case: main's depth, one level for the interrupt, the deepest
    // interrupt's; nothing without main.
    std::optional<CallDepth> MainDepth() const;
    std::optional<CallDepth> DeepestInterrupt() const;
    CallDepth WorstCase() const;
    bool AnyIndirect() const { return !Indirect.empty(); }
    // The node of a name: a listed routine's, or a region's; by exact name,
    // else without regard to case; nullopt when none.
    std::optional<std::uint32_t> Find(std::string_view name) const;
    // Chains from every entry down to node (each from the entry), shortest first.
    std::vector<std::vector<std::uint32_t>> ChainsTo(std::uint32_t node) const;
    std::vector<std::uint32_t> Callees(std::uint32_t node) const;
};

std::string_view NoLineKindName(NoLineKind kind);
// "0x0008", "0x9D000100": at least four digits, eight past 0xFFFF.
std::string HexAddressText(std::uint64_t address);
std::string_view EntryKindName(EntryKind kind);

// The calls of a listing. items are those AnalyzeListing gave for the same
// lines (routines first, in the order of the routines section). A malformed
// code line raises Exception naming the line.
CallAnalysis AnalyzeCalls(const TStringList& lines, std::string_view deviceName,
                          const ROMItems& items);
// AnalyzeCalls on threads of their own (os::Worker) while the caller works
// on: the first pass over the code part starts at once, as it needs no
// items; the rest starts once the caller has said that items are complete,
// and goes on beside whatever the caller does next. lines and items must
// stay as they are until the graph is taken or this is gone; the destructor
// waits for what was started.
class CallsBeside {
public:
    CallsBeside(const TStringList& lines, std::string_view deviceName, const ROMItems& items);
    ~CallsBeside();
    CallsBeside(const CallsBeside&) = delete;
    CallsBeside& operator=(const CallsBeside&) = delete;
    // Returns at once; the rest runs once, however often this is said.
    void ItemsComplete();
    // Waits at most ms milliseconds; true once the graph or its error is
    // there, or before ItemsComplete once the first pass has ended.
    bool WaitFor(int ms);
    // Says that items are complete, waits for the graph and hands it over,
    // once; raises the error of a malformed code line.
    CallAnalysis Take();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// A routine's own listing lines, from its label to its end; each source
// reference carries the size of the code under it in this routine (listing
// units), the other lines none.
struct RoutineLine {
    std::size_t Line = 0; // 0-based
    std::optional<std::uint64_t> Size;
};
std::vector<RoutineLine> RoutineListing(const TStringList& lines, const CallAnalysis& calls,
                                        std::uint32_t node);
