#include "CallGraph.h"

#include "analysis/ListingAnalysis.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// HexDigitValue without the call: every code line's address and opcode go
// through it.
constexpr std::array<std::int8_t, 256> hexDigits = [] {
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
    return t;
}();
int hexDigit(char c) {
    return hexDigits[static_cast<unsigned char>(c)];
}

std::optional<std::uint64_t> hexNumber(std::string_view s) {
    if (s.empty() || s.size() > MaxOpcodeDigits)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

std::optional<std::uint64_t> decimalNumber(std::string_view s) {
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// "12", "0x1F", "$1F": a number as the listing writes one.
std::optional<std::uint64_t> anyNumber(std::string_view s) {
    if (s.starts_with("0x") || s.starts_with("0X"))
        return hexNumber(s.substr(2));
    if (s.starts_with("$") && s.size() > 1 && HexDigitValue(s[1]) >= 0)
        return hexNumber(s.substr(1));
    return decimalNumber(s);
}

// Operands split at commas and blanks; parentheses around a whole token go.
struct Operands {
    std::array<std::string_view, 8> items{};
    std::size_t count = 0;
    std::string_view first() const { return count ? items[0] : std::string_view(); }
    std::string_view last() const { return count ? items[count - 1] : std::string_view(); }
};

Operands splitOperands(std::string_view s) {
    Operands o;
    std::size_t i = 0;
    while (i < s.size() && o.count < o.items.size()) {
        while (i < s.size() && (isBlank(s[i]) || s[i] == ','))
            ++i;
        if (i >= s.size() || s[i] == ';')
            break;
        const std::size_t start = i;
        while (i < s.size() && !isBlank(s[i]) && s[i] != ',')
            ++i;
        std::string_view t = s.substr(start, i - start);
        if (t.starts_with('(') && t.find(')') == std::string_view::npos)
            t.remove_prefix(1);
        if (t.ends_with(')') && t.find('(') == std::string_view::npos)
            t.remove_suffix(1);
        o.items[o.count++] = t;
    }
    return o;
}

// "_f+0", "#lo_addr(_f+0)", "hi_addr(_f)": the symbol inside, without offset 0.
std::string_view symbolOf(std::string_view t) {
    if (t.starts_with('#'))
        t.remove_prefix(1);
    for (std::string_view wrap : {"lo_addr(", "hi_addr(", "higher_addr(", "highest_addr("})
        if (t.starts_with(wrap) && t.ends_with(')')) {
            t = t.substr(wrap.size(), t.size() - wrap.size() - 1);
            break;
        }
    if (t.ends_with("+0"))
        t.remove_suffix(2);
    return t;
}

bool isRegisterName(DeviceFamily family, std::string_view t) {
    auto numbered = [&](char prefix, int limit) {
        if (t.size() < 2 || t.size() > 3 || t[0] != prefix)
            return false;
        const auto n = decimalNumber(t.substr(1));
        return n && *n <= static_cast<std::uint64_t>(limit);
    };
    switch (family) {
    case DeviceFamily::Pic16Bit:
        return numbered('W', 15);
    case DeviceFamily::Pic32:
        return numbered('R', 31) || t == "RA" || t == "SP" || t == "GP" || t == "FP";
    case DeviceFamily::Arm:
        return numbered('R', 15) || t == "LR" || t == "PC" || t == "SP" || t == "IP";
    case DeviceFamily::Avr:
        return numbered('R', 31) || t == "Z";
    default:
        return false;
    }
}

enum class Op : std::uint8_t { None, Call, Jump, Branch, Return };

struct Instruction {
    std::string mnemonic; // upper case, ARM without its ".W"/".N"
    Operands operands;
    Op op = Op::None;
    std::string_view target; // the operand a call or jump goes to
};

bool oneOf(std::string_view m, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), m) != names.end();
}

// Without operands only op and target are filled in (and the operands only
// where they were needed for those).
Instruction decode(DeviceFamily family, std::string_view rest, bool operands = true) {
    Instruction in;
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]))
        ++end;
    in.mnemonic.assign(rest.data(), end); // upper case in place: no second string
    for (char& c : in.mnemonic)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string_view tail = rest.substr(end);
    bool split = false;
    auto ops = [&]() -> const Operands& {
        if (!split) {
            in.operands = splitOperands(tail);
            split = true;
        }
        return in.operands;
    };
    if (operands)
        ops();
    std::string_view m = in.mnemonic; // compared as a view: no strlen per name
    bool firstOperand = false;
    switch (family) {
    case DeviceFamily::MidRange8:
        firstOperand = true;
        if (m == "CALL")
            in.op = Op::Call;
        else if (m == "GOTO")
            in.op = Op::Jump;
        else if (oneOf(m, {"RETURN", "RETLW", "RETFIE"}))
            in.op = Op::Return;
        break;
    case DeviceFamily::Pic18:
        firstOperand = true;
        if (m == "CALL" || m == "RCALL")
            in.op = Op::Call;
        else if (m == "GOTO" || m == "BRA")
            in.op = Op::Jump;
        else if (oneOf(m, {"BC", "BNC", "BN", "BNN", "BOV", "BNOV", "BZ", "BNZ"}))
            in.op = Op::Branch;
        else if (oneOf(m, {"RETURN", "RETFIE", "RETLW"}))
            in.op = Op::Return;
        break;
    case DeviceFamily::Pic16Bit:
        if (m == "CALL" || m == "RCALL")
            in.op = Op::Call;
        else if (m == "GOTO")
            in.op = Op::Jump;
        else if (m == "BRA")
            in.op = ops().count > 1 ? Op::Branch : Op::Jump;
        else if (oneOf(m, {"RETURN", "RETLW", "RETFIE"}))
            in.op = Op::Return;
        break;
    case DeviceFamily::Pic32:
        if (m == "JAL" || m == "JALR" || m == "BAL")
            in.op = Op::Call;
        else if (m == "J" || m == "B")
            in.op = Op::Jump;
        else if (m == "JR")
            in.op = ops().last() == "RA" ? Op::Return : Op::Jump;
        else if (oneOf(m, {"BEQ", "BNE", "BGEZ", "BGTZ", "BLEZ", "BLTZ", "BEQZ", "BNEZ", "BEQL",
                           "BNEL"}))
            in.op = Op::Branch;
        else if (m == "ERET" || m == "DERET")
            in.op = Op::Return;
        break;
    case DeviceFamily::Arm: {
        if (const std::size_t dot = in.mnemonic.find('.'); dot != std::string::npos) {
            in.mnemonic.resize(dot);
            m = in.mnemonic;
        }
        if (m == "BL" || m == "BLX")
            in.op = Op::Call;
        else if (m == "B")
            in.op = Op::Jump;
        else if (m == "BX")
            in.op = ops().last() == "LR" ? Op::Return : Op::Jump;
        else if (oneOf(m, {"BEQ", "BNE", "BCS", "BCC", "BMI", "BPL", "BVS", "BVC", "BHI", "BLS",
                           "BGE", "BLT", "BGT", "BLE", "BHS", "BLO", "CBZ", "CBNZ"}))
            in.op = Op::Branch;
        else if (m == "POP")
            for (std::size_t i = 0; i < ops().count; ++i)
                if (ops().items[i] == "PC" || ops().items[i] == "R15")
                    in.op = Op::Return;
        break;
    }
    case DeviceFamily::Avr:
        if (oneOf(m, {"RCALL", "CALL", "ICALL", "EICALL"}))
            in.op = Op::Call;
        else if (oneOf(m, {"RJMP", "JMP", "IJMP", "EIJMP"}))
            in.op = Op::Jump;
        else if (m.size() > 2 && m.starts_with("BR"))
            in.op = Op::Branch;
        else if (m == "RET" || m == "RETI")
            in.op = Op::Return;
        if (oneOf(m, {"ICALL", "EICALL", "IJMP", "EIJMP"}))
            in.target = "Z";
        break;
    }
    if ((in.op == Op::Call || in.op == Op::Jump || in.op == Op::Branch) && in.target.empty())
        in.target = firstOperand ? ops().first() : ops().last();
    return in;
}

// One line of the code part that matters.
enum class LineKind : std::uint8_t { Code, Data, Label, Reference, End };

struct Record {
    std::uint32_t line = 0;
    LineKind kind = LineKind::Code;
    Op op = Op::None;
    std::uint32_t rest = 0; // where the code's text after the opcode starts
    std::uint64_t address = 0;
    std::uint64_t value = 0; // the opcode or data word
    std::uint32_t size = 0;
    std::uint32_t owner = UINT32_MAX;
};

[[noreturn]] void badLine(std::size_t index, std::string_view line, const char* what) {
    throw Exception(std::string("Bad code line (") + what + "), listing line " +
                    std::to_string(index + 1) + ": \"" + std::string(line) + "\"");
}

// Size in the listing's units of a code or data line with digits hex digits.
std::uint32_t lineSize(DeviceFamily family, std::size_t digits) {
    switch (family) {
    case DeviceFamily::MidRange8:
        return 1;
    case DeviceFamily::Pic16Bit:
        return static_cast<std::uint32_t>(digits % 6 == 0 ? digits / 3 : digits / 2);
    case DeviceFamily::Avr:
        return static_cast<std::uint32_t>(digits / 4); // the tables count words
    default:
        return static_cast<std::uint32_t>(digits / 2);
    }
}

// Listing addresses per unit of the tables' sizes: AVR lists byte addresses
// and counts words.
std::uint64_t addressesPerUnit(DeviceFamily family) {
    return family == DeviceFamily::Avr ? 2 : 1;
}

// A numeric call or jump target as a listing address.
std::uint64_t numericTarget(DeviceFamily family, std::uint64_t n) {
    return family == DeviceFamily::Avr ? n * 2 : n;
}

// "0xADDR\t0xHEX[ \t]*REST": data when REST starts with ";" or a digit, or on
// ARM and PIC32 follows a second tab (literal pools).
struct CodeLine {
    std::uint64_t address = 0, value = 0;
    std::uint32_t size = 0;
    std::size_t rest = 0;
    bool data = false;
    const char* fault = nullptr; // what is malformed
};

// The hex digits from p on, read as they are passed: the value, or nullopt
// as hexNumber gives for none or too many.
std::optional<std::uint64_t> hexRun(std::string_view line, std::size_t& p) {
    const std::size_t start = p;
    std::uint64_t v = 0;
    for (int d; p < line.size() && (d = hexDigit(line[p])) >= 0; ++p)
        v = v * 16 + static_cast<std::uint64_t>(d);
    if (p == start || p - start > MaxOpcodeDigits)
        return std::nullopt;
    return v;
}

CodeLine parseCodeLine(DeviceFamily family, std::string_view line) {
    CodeLine c;
    std::size_t p = 2;
    const auto address = hexRun(line, p);
    if (!address) {
        c.fault = "address";
        return c;
    }
    c.address = *address;
    const std::size_t afterAddress = p;
    while (p < line.size() && isBlank(line[p]))
        ++p;
    if (p == afterAddress || line.substr(p, 2) != "0x") {
        c.fault = "no opcode after the address";
        return c;
    }
    p += 2;
    const std::size_t digits = p;
    const auto value = hexRun(line, p);
    if (!value || (p < line.size() && !isBlank(line[p]) && line[p] != ';')) {
        c.fault = "opcode";
        return c;
    }
    c.value = *value;
    c.size = lineSize(family, p - digits);
    std::size_t tabs = 0;
    while (p < line.size() && isBlank(line[p]))
        tabs += line[p++] == '\t';
    c.rest = p;
    const std::string_view rest = line.substr(p);
    const bool pool = (family == DeviceFamily::Arm || family == DeviceFamily::Pic32) && tabs >= 2;
    c.data = rest.empty() || rest.front() == ';' || isDigit(rest.front()) || pool;
    return c;
}

// ";FILE,LINE :: TEXT" (a blank may follow the comma).
bool parseReference(std::string_view line, std::string_view& file, std::uint32_t& number,
                    std::string_view& text) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || comma < 1)
        return false;
    std::size_t i = comma + 1;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    const std::size_t digits = i;
    while (i < line.size() && isDigit(line[i]))
        ++i;
    if (i == digits || i - digits > 9 || line.substr(i, 4) != " :: ")
        return false;
    file = line.substr(1, comma - 1);
    number = static_cast<std::uint32_t>(*decimalNumber(line.substr(digits, i - digits)));
    text = TrimmedView(line.substr(i + 4));
    return true;
}

class Analyzer {
public:
    Analyzer(const TStringList& lines, std::string_view device, const std::vector<ROMItem>& items)
        : lines_(lines), items_(items) {
        a_.Family = FamilyOf(device);
        a_.HardwareStack = HardwareStackOf(device);
    }

    CallAnalysis Run() {
        const std::size_t codeEnd = findCodeEnd();
        readTable(codeEnd);
        readCode(codeEnd);
        assignOwners();
        readEdges();
        findEntries();
        computeDepths();
        computeDominators();
        for (const CallNode& n : a_.Nodes)
            for (const CallEdge& e : n.Out)
                if (e.Kind != CallEdgeKind::Address) {
                    // addEdge keeps one edge per target, so each caller comes once.
                    a_.Nodes[e.Target].Callers.push_back(
                        static_cast<std::uint32_t>(&n - a_.Nodes.data()));
                }
        return std::move(a_);
    }

private:
    DeviceFamily family() const { return a_.Family; }

    std::size_t findCodeEnd() const {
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

    // The routines of the location table, in its order (item k is line k).
    void readTable(std::size_t from) {
        const std::size_t count = static_cast<std::size_t>(lines_.Count());
        std::size_t header = count;
        for (std::size_t i = from; i < count; ++i)
            if (TrimmedView(lines_[i]) == RoutinesHeader) {
                header = i;
                break;
            }
        std::size_t k = 0;
        for (std::size_t i = header + 3; i < count; ++i) {
            const std::string_view line = lines_[i];
            if (line.find(SectionMark) != std::string_view::npos)
                break;
            const std::size_t p1 = line.find('['), p2 = line.find(']');
            if (p1 == std::string_view::npos || p2 == std::string_view::npos)
                continue;
            CallNode node;
            node.Listed = true;
            node.Name = std::string(TrimmedView(line.substr(p2 + 1, ShortStringLength)));
            if (k < items_.size() && items_[k].ConstantName.empty()) {
                node.Item = k;
                node.Size = items_[k].ListedSize;
            } else if (const auto size = anyNumber(TrimmedView(line.substr(p1 + 1, p2 - p1 - 1)))) {
                node.Size = *size;
            }
            ++k;
            const std::string_view address = TrimmedView(line.substr(0, p1));
            if (const std::size_t hex = address.find("0x"); hex != std::string_view::npos)
                node.Address = hexNumber(address.substr(hex + 2)).value_or(0);
            else
                node.Address = anyNumber(address).value_or(0);
            byName_.try_emplace(node.Name, static_cast<std::uint32_t>(a_.Nodes.size()));
            a_.Nodes.push_back(std::move(node));
        }
        listed_ = a_.Nodes.size();
        // Starts in address order, for the owner of an address.
        for (std::uint32_t n = 0; n < listed_; ++n)
            if (a_.Nodes[n].Size > 0)
                ranges_.push_back(n);
        std::sort(ranges_.begin(), ranges_.end(), [&](std::uint32_t x, std::uint32_t y) {
            return a_.Nodes[x].Address < a_.Nodes[y].Address;
        });
        std::uint64_t furthest = 0;
        for (std::uint32_t n : ranges_)
            reach_.push_back(furthest = std::max(furthest, endOf(n)));
    }

    std::uint64_t endOf(std::uint32_t n) const {
        return a_.Nodes[n].Address + a_.Nodes[n].Size * addressesPerUnit(family());
    }

    // The listed routine whose range holds address: the latest start at or
    // below it whose range reaches it (ranges may overlap; reach_ is the
    // furthest end up to each start, so the walk back stops at once where
    // no earlier range can reach).
    std::optional<std::uint32_t> listedAt(std::uint64_t address) const {
        std::size_t hint = 0;
        return listedAt(address, hint);
    }

    // The same, where hint is the first start above the address asked last:
    // the code part's addresses mostly climb, so the next answer is nearly
    // always there or one further.
    std::optional<std::uint32_t> listedAt(std::uint64_t address, std::size_t& hint) const {
        const std::size_t count = ranges_.size();
        auto startOf = [&](std::size_t k) { return a_.Nodes[ranges_[k]].Address; };
        auto above = [&](std::size_t k) {
            return (k == 0 || startOf(k - 1) <= address) && (k == count || startOf(k) > address);
        };
        if (!(hint <= count && above(hint)) && !(hint < count && above(++hint)))
            hint =
                static_cast<std::size_t>(std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                                          [&](std::uint64_t a, std::uint32_t n) {
                                                              return a < a_.Nodes[n].Address;
                                                          }) -
                                         ranges_.begin());
        for (std::size_t k = hint; k-- > 0;) {
            if (reach_[k] <= address)
                break;
            if (address < endOf(ranges_[k]))
                return ranges_[k];
        }
        return std::nullopt;
    }

    void readCode(std::size_t codeEnd) {
        records_.reserve(codeEnd);
        for (std::size_t i = 0; i < codeEnd; ++i) {
            const std::string_view line = lines_[i];
            if (line.empty())
                continue;
            if (line.starts_with("0x")) {
                readCodeLine(i, line);
                continue;
            }
            Record r;
            r.line = static_cast<std::uint32_t>(i);
            if (line.starts_with(";")) {
                std::string_view file, text;
                std::uint32_t number = 0;
                if (line.starts_with("; end of ")) {
                    r.kind = LineKind::End;
                    records_.push_back(r);
                } else if (parseReference(line, file, number, text)) {
                    r.kind = LineKind::Reference;
                    r.value = number; // kept, not parsed again
                    r.rest = static_cast<std::uint32_t>(file.size());
                    records_.push_back(r);
                }
                continue;
            }
            const std::string_view trimmed = TrimmedView(line);
            if (trimmed.size() > 1 && trimmed.back() == ':' && line.front() != ' ' &&
                line.front() != '\t' &&
                std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return isBlank(c); })) {
                r.kind = LineKind::Label;
                records_.push_back(r);
            }
        }
    }

    void readCodeLine(std::size_t i, std::string_view line) {
        Record r;
        r.line = static_cast<std::uint32_t>(i);
        const CodeLine c = parseCodeLine(family(), line);
        if (c.fault)
            badLine(i, line, c.fault);
        r.address = c.address;
        r.value = c.value;
        r.size = c.size;
        r.rest = static_cast<std::uint32_t>(c.rest);
        if (c.data) {
            r.kind = LineKind::Data;
        } else {
            r.kind = LineKind::Code;
            const Instruction in = decode(family(), line.substr(c.rest), false);
            r.op = in.op;
            if (in.op == Op::Call)
                if (const auto n = decimalNumber(in.target))
                    callTargets_.push_back(numericTarget(family(), *n));
        }
        records_.push_back(r);
    }

    std::string_view restOf(const Record& r) const { return lines_[r.line].substr(r.rest); }

    std::uint32_t newRegion(const Record& first, std::string_view label) {
        CallNode node;
        node.Name =
            label.empty() ? "(code at " + HexAddressText(first.address) + ")" : std::string(label);
        node.Address = first.address;
        a_.Nodes.push_back(std::move(node));
        return static_cast<std::uint32_t>(a_.Nodes.size() - 1);
    }

    static bool isLocalLabel(std::string_view name) { return name.starts_with("L_"); }

    // Owners, regions, labels and the ROM per source line, in one pass.
    void assignOwners() {
        std::sort(callTargets_.begin(), callTargets_.end());
        std::optional<std::uint32_t> block; // the listed routine whose label block this is
        std::string_view blockLabel;        // a block's label the table does not list
        std::optional<std::uint32_t> region;
        constexpr std::size_t none = SIZE_MAX;
        std::size_t reference = none; // into a_.Lines
        struct Source {
            std::uint32_t file, line, listingLine;
            std::uint64_t size;
        };
        std::vector<Source> found; // each source line, by its first reference
        std::unordered_map<std::string_view, std::size_t> fileIds;
        std::vector<std::string_view> files;
        std::size_t lastFile = 0;
        std::vector<std::size_t> pendingLabels; // labels waiting for their first code line
        int splitAfter = 0;                     // lines until the region ends
        std::size_t rangeHint = 0;
        for (Record& r : records_) {
            const std::string_view line = lines_[r.line];
            switch (r.kind) {
            case LineKind::Label: {
                const std::string_view name =
                    TrimmedView(line).substr(0, TrimmedView(line).size() - 1);
                if (!isLocalLabel(name)) {
                    auto found = byName_.find(name);
                    if (found != byName_.end() && found->second < listed_) {
                        block = found->second;
                        blockLabel = {};
                        reference = none;
                    } else if (!block) {
                        blockLabel = name;
                    }
                    region.reset();
                }
                pendingLabels.push_back(static_cast<std::size_t>(&r - records_.data()));
                break;
            }
            case LineKind::End:
                block.reset();
                blockLabel = {};
                region.reset();
                reference = none;
                break;
            case LineKind::Reference: {
                const std::string_view file = line.substr(1, r.rest);
                const auto number = static_cast<std::uint32_t>(r.value);
                if (files.empty() || file != files[lastFile]) {
                    auto [f, newFile] = fileIds.try_emplace(file, files.size());
                    if (newFile)
                        files.push_back(file);
                    lastFile = f->second;
                }
                // Each reference apart; the same line's are merged below.
                reference = found.size();
                found.push_back({static_cast<std::uint32_t>(lastFile), number, r.line, 0});
                break;
            }
            case LineKind::Code:
            case LineKind::Data: {
                a_.ListedLines += r.size;
                std::optional<std::uint32_t> owner = listedAt(r.address, rangeHint);
                if (owner)
                    a_.Nodes[*owner].RangeSize += r.size;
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
                    a_.NoLine[static_cast<std::size_t>(NoLineKind::OutsideTable)] += r.size;
                    a_.Nodes[*region].Size += r.size;
                } else if (!owner) {
                    region.reset();
                    a_.NoLine[static_cast<std::size_t>(NoLineKind::Constant)] += r.size;
                } else if (data) {
                    a_.NoLine[static_cast<std::size_t>(NoLineKind::DataInRoutine)] += r.size;
                } else if (reference != none && block == owner) {
                    found[reference].size += r.size;
                } else {
                    a_.NoLine[static_cast<std::size_t>(NoLineKind::BeforeFirstReference)] += r.size;
                }
                if (owner) {
                    r.owner = *owner;
                    CallNode& n = a_.Nodes[*owner];
                    n.FirstLine = std::min<std::size_t>(n.FirstLine, r.line);
                    n.LastLine = std::max<std::size_t>(n.LastLine, r.line);
                }
                for (std::size_t l : pendingLabels) {
                    records_[l].address = r.address;
                    records_[l].owner = r.owner;
                }
                pendingLabels.clear();
                // A region ends with an unconditional jump or a return: each
                // reset or vector stub stands alone.
                if (splitAfter && owner == region && --splitAfter == 0)
                    region.reset();
                if (region && owner == region && (r.op == Op::Jump || r.op == Op::Return))
                    splitAfter = family() == DeviceFamily::Pic32 ? 2 : 1; // after its delay slot
                if (splitAfter && owner == region && --splitAfter == 0)
                    region.reset();
                break;
            }
            }
        }
        for (const Record& r : records_)
            if (r.kind == LineKind::Label && r.owner != UINT32_MAX) {
                const std::string_view t = TrimmedView(lines_[r.line]);
                labels_[t.substr(0, t.size() - 1)].push_back({r.owner, r.address});
            }
        // Biggest first, then by file name and line; the texts only for the
        // lines that take code.
        std::vector<std::uint32_t> fileRank(files.size());
        {
            std::vector<std::uint32_t> order(files.size());
            for (std::uint32_t k = 0; k < order.size(); ++k)
                order[k] = k;
            std::sort(order.begin(), order.end(),
                      [&](std::uint32_t x, std::uint32_t y) { return files[x] < files[y]; });
            for (std::uint32_t k = 0; k < order.size(); ++k)
                fileRank[order[k]] = k;
        }
        // One entry per source line, with the text of its first reference:
        // found is in listing order, so a stable sort by file and line keeps
        // each line's references in it.
        auto fileLine = [](const Source& x) { return std::uint64_t{x.file} << 32 | x.line; };
        std::stable_sort(found.begin(), found.end(), [&](const Source& x, const Source& y) {
            return fileLine(x) < fileLine(y);
        });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (kept > 0 && found[kept - 1].file == found[k].file &&
                found[kept - 1].line == found[k].line)
                found[kept - 1].size += found[k].size;
            else
                found[kept++] = found[k];
        }
        found.resize(kept);
        found.erase(
            std::remove_if(found.begin(), found.end(), [](const Source& x) { return x.size == 0; }),
            found.end());
        std::sort(found.begin(), found.end(), [&](const Source& x, const Source& y) {
            if (x.size != y.size)
                return x.size > y.size;
            return std::tie(fileRank[x.file], x.line) < std::tie(fileRank[y.file], y.line);
        });
        a_.Lines.reserve(found.size());
        for (const Source& x : found) {
            std::string_view file, text;
            std::uint32_t number = 0;
            parseReference(lines_[x.listingLine], file, number, text);
            a_.Lines.push_back({std::string(file), number, std::string(text), x.size});
        }
        // Regions in address order, for a numeric target inside one.
        for (std::uint32_t n = static_cast<std::uint32_t>(listed_); n < a_.Nodes.size(); ++n)
            regions_.push_back(n);
        std::sort(regions_.begin(), regions_.end(), [&](std::uint32_t x, std::uint32_t y) {
            return a_.Nodes[x].Address < a_.Nodes[y].Address;
        });
        for (std::uint32_t n : regions_)
            byName_.try_emplace(a_.Nodes[n].Name, n);
    }

    struct Place {
        std::uint32_t node;
        std::uint64_t address;
    };

    std::optional<Place> nodeAt(std::uint64_t address) const {
        if (auto n = listedAt(address))
            return Place{*n, address};
        auto it = std::upper_bound(
            regions_.begin(), regions_.end(), address,
            [&](std::uint64_t a, std::uint32_t n) { return a < a_.Nodes[n].Address; });
        if (it == regions_.begin())
            return std::nullopt;
        --it;
        const CallNode& n = a_.Nodes[*it];
        if (address < n.Address + n.Size * addressesPerUnit(family()))
            return Place{*it, address};
        return std::nullopt;
    }

    // A symbol among the labels of the same routine first, then any label,
    // then the routines the table lists without code.
    std::optional<Place> symbol(std::string_view name, std::uint32_t from) const {
        if (auto found = labels_.find(name); found != labels_.end()) {
            for (const Place& p : found->second)
                if (p.node == from)
                    return p;
            return found->second.front();
        }
        if (auto found = byName_.find(name); found != byName_.end())
            return Place{found->second, a_.Nodes[found->second].Address};
        return std::nullopt;
    }

    // The place a call or jump goes to; nullopt for a register no load names
    // (set indirect) or a target outside every node.
    std::optional<Place> resolve(std::size_t index, std::string_view target, bool& indirect) const {
        const Record& r = records_[index];
        indirect = false;
        if (target.starts_with('$')) {
            std::int64_t offset = 0;
            if (target.size() > 2) {
                const auto n = decimalNumber(target.substr(2));
                if (!n)
                    return std::nullopt;
                offset = target[1] == '-' ? -static_cast<std::int64_t>(*n)
                                          : static_cast<std::int64_t>(*n);
            }
            return nodeAt(r.address + static_cast<std::uint64_t>(offset));
        }
        if (family() == DeviceFamily::Arm && target.starts_with('#')) {
            const bool minus = target.size() > 1 && target[1] == '-';
            const auto n = decimalNumber(target.substr(minus ? 2 : 1));
            if (!n)
                return std::nullopt;
            const std::int64_t offset =
                minus ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
            return nodeAt(r.address + 4 + static_cast<std::uint64_t>(offset));
        }
        if (const auto n = decimalNumber(target))
            return nodeAt(numericTarget(family(), *n));
        if (isRegisterName(family(), target)) {
            if (auto loaded = registerLoad(index, target))
                return loaded;
            indirect = true;
            return std::nullopt;
        }
        return symbol(symbolOf(target), r.owner);
    }

    // A constant loaded into the register just before: AVR LDI R30/R31 for
    // Z, PIC32 LUI/ORI.
    std::optional<Place> registerLoad(std::size_t index, std::string_view reg) const {
        if (!(family() == DeviceFamily::Avr && reg == "Z") && family() != DeviceFamily::Pic32)
            return std::nullopt; // no load the other families name
        const std::uint32_t owner = records_[index].owner;
        std::optional<std::uint64_t> low, high;
        std::string_view name;
        std::size_t seen = 0;
        for (std::size_t k = index; k-- > 0 && seen < RegisterLoadWindow;) {
            const Record& p = records_[k];
            if (p.kind == LineKind::Label || p.kind == LineKind::Reference)
                continue;
            if (p.kind != LineKind::Code || p.owner != owner)
                break;
            ++seen;
            const Instruction in = decode(family(), restOf(p));
            const Operands& o = in.operands;
            if (family() == DeviceFamily::Avr && reg == "Z") {
                const bool lo = o.first() == "R30", hi = o.first() == "R31";
                if (!lo && !hi)
                    continue;
                if (oneOf(in.mnemonic, {"PUSH", "CP", "CPC", "CPI", "TST", "SBRC", "SBRS"}))
                    continue; // reads it
                if (in.mnemonic != "LDI" || o.count != 2)
                    break; // Z changed otherwise: not a constant

                const std::string_view v = o.items[1];
                if (const auto n = anyNumber(v))
                    (lo ? low : high) = *n;
                else if (lo || name.empty())
                    name = symbolOf(v);
            } else if (family() == DeviceFamily::Pic32 && o.first() == reg) {
                if (in.mnemonic != "ORI" && in.mnemonic != "LUI")
                    break; // loaded from memory or computed: indirect
                const std::string_view v = o.last();
                if (const auto n = anyNumber(v.starts_with('#') ? v.substr(1) : v))
                    (in.mnemonic == "ORI" ? low : high) = *n;
                else if (name.empty() || in.mnemonic == "ORI")
                    name = symbolOf(v);
                if (in.mnemonic == "LUI")
                    break; // the load starts here
            }
        }
        if (!name.empty())
            return symbol(name, owner);
        if (family() == DeviceFamily::Avr && low && high)
            return nodeAt((*high * 256 + *low) * 2);
        if (family() == DeviceFamily::Pic32 && low && high)
            return nodeAt((*high << 16) | *low);
        return std::nullopt;
    }

    void addEdge(std::uint32_t from, std::uint32_t to, CallEdgeKind kind) {
        auto& out = a_.Nodes[from].Out;
        for (CallEdge& e : out)
            if (e.Target == to) {
                if (kind < e.Kind) // a call outranks a jump, a jump a taken address
                    e.Kind = kind;
                return;
            }
        out.push_back({to, kind});
    }

    static bool isTos(std::string_view t) {
        t = symbolOf(t);
        return t == "TOSL" || t == "TOSH" || t == "TOSU";
    }

    void readEdges() {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const Record& r = records_[i];
            if ((r.kind != LineKind::Code && r.kind != LineKind::Data))
                continue;
            if (r.kind == LineKind::Data) {
                takenIn(restOf(r), r.owner == UINT32_MAX ? std::nullopt : std::optional(r.owner));
                continue;
            }
            if (r.owner == UINT32_MAX)
                continue;
            const std::string_view rest = restOf(r);
            // Every routine name holds "_", the stack and PC registers are
            // named: a line with neither can only matter for its jump.
            if (r.op == Op::None && rest.find('_') == std::string_view::npos &&
                rest.find("TOS") == std::string_view::npos &&
                rest.find("PCL") == std::string_view::npos)
                continue;
            const Instruction in = decode(family(), rest);
            CallNode& node = a_.Nodes[r.owner];
            const Operands& o = in.operands;
            if ((family() == DeviceFamily::MidRange8 || family() == DeviceFamily::Pic18) &&
                ((oneOf(in.mnemonic, {"MOVWF", "CLRF", "SETF"}) && isTos(o.first())) ||
                 (std::string_view(in.mnemonic) == "MOVFF" && o.count >= 2 && isTos(o.items[1]))))
                node.TaskSwitch = true;
            if (family() == DeviceFamily::MidRange8 && std::string_view(in.mnemonic) == "MOVWF" &&
                symbolOf(o.first()) == "PCL") {
                addIndirect(r);
                continue;
            }
            if (in.op == Op::Call || in.op == Op::Jump || in.op == Op::Branch) {
                bool indirect = false;
                const auto place = resolve(i, in.target, indirect);
                if (indirect)
                    addIndirect(r);
                if (!place)
                    continue;
                const bool call = in.op == Op::Call;
                if (place->node == r.owner) {
                    if (call && place->address != node.Address)
                        node.LocalCall = true; // a subroutine inside itself
                    else if (call)
                        addEdge(r.owner, r.owner, CallEdgeKind::Call);
                    continue;
                }
                addEdge(r.owner, place->node, call ? CallEdgeKind::Call : CallEdgeKind::Jump);
                continue;
            }
            // A routine's name as a value keeps the routine.
            for (std::size_t k = 0; k < o.count; ++k)
                taken(o.items[k], r.owner);
        }
    }

    void taken(std::string_view token, std::optional<std::uint32_t> from) {
        if (token.empty() || isDigit(token.front()) || isRegisterName(family(), token))
            return;
        const std::string_view name = symbolOf(token);
        if (name.empty() || isDigit(name.front()) || isLocalLabel(name) || name.front() == '[' ||
            name.front() == '-')
            return;
        auto found = byName_.find(name);
        if (found == byName_.end() || (from && found->second == *from))
            return;
        if (from)
            addEdge(*from, found->second, CallEdgeKind::Address);
        else
            rootTaken_.push_back(found->second);
    }

    void takenIn(std::string_view rest, std::optional<std::uint32_t> from) {
        while (!rest.empty() && (rest.front() == ';' || isBlank(rest.front())))
            rest.remove_prefix(1);
        const Operands o = splitOperands(rest);
        for (std::size_t k = 0; k < o.count; ++k)
            taken(o.items[k], from);
    }

    void addIndirect(const Record& r) {
        ++a_.Nodes[r.owner].IndirectSites;
        a_.Indirect.push_back({r.owner, r.address, r.line});
    }

    std::optional<std::uint32_t> startingAt(std::uint64_t address) const {
        const auto place = nodeAt(address);
        if (place && a_.Nodes[place->node].Address == address)
            return place->node;
        return std::nullopt;
    }

    // A stub that only jumps on stands for the routine it jumps to.
    std::uint32_t handlerOf(std::uint32_t node) const {
        for (int hops = 0; hops < 8; ++hops) {
            const CallNode& n = a_.Nodes[node];
            if (n.Listed || n.Out.size() != 1 || n.Out[0].Kind != CallEdgeKind::Jump)
                break;
            node = n.Out[0].Target;
        }
        return node;
    }

    void findEntries() {
        std::optional<std::uint32_t> reset, main;
        std::vector<std::uint32_t> interrupts;
        for (std::uint32_t n = 0; n < listed_; ++n)
            if (a_.Nodes[n].Name == "_main" || a_.Nodes[n].Name == "main") {
                main = n;
                break;
            }
        auto dataWords = [&](std::uint64_t from, std::uint64_t to) {
            std::vector<const Record*> words;
            for (const Record& r : records_)
                if (r.kind == LineKind::Data && r.address >= from && r.address <= to)
                    words.push_back(&r);
            return words;
        };
        switch (family()) {
        case DeviceFamily::MidRange8:
            if (auto p = nodeAt(0))
                reset = p->node;
            if (auto n = startingAt(4))
                interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic18:
            if (auto p = nodeAt(0))
                reset = p->node;
            for (std::uint64_t at : {0x08u, 0x18u})
                if (auto n = startingAt(at))
                    interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic16Bit:
            if (auto p = nodeAt(0))
                reset = p->node;
            for (const Record* r : dataWords(0x0004, 0x01FF))
                if (auto n = startingAt(r->value))
                    interrupts.push_back(*n);
            break;
        case DeviceFamily::Pic32:
            if (auto p = nodeAt(0xBFC00000u))
                reset = p->node;
            for (std::uint32_t n = 0; n < a_.Nodes.size(); ++n)
                if (a_.Nodes[n].Name == "____SysVT" || a_.Nodes[n].Name == "____BootVT") {
                    rootTaken_.push_back(n); // the table itself stays
                    for (const CallEdge& e : a_.Nodes[n].Out)
                        interrupts.push_back(e.Target);
                }
            break;
        case DeviceFamily::Arm: {
            // The vector table: the data words at the lowest address.
            const Record* first = nullptr;
            for (const Record& r : records_)
                if ((r.kind == LineKind::Code || r.kind == LineKind::Data) &&
                    (!first || r.address < first->address))
                    first = &r;
            if (!first || first->kind != LineKind::Data)
                break;
            std::vector<const Record*> table;
            for (const Record& r : records_)
                if (r.kind == LineKind::Data && r.owner == UINT32_MAX &&
                    r.address == first->address + 4 * table.size())
                    table.push_back(&r);
            for (std::size_t k = 1; k < table.size(); ++k) {
                const std::uint64_t target = table[k]->value & ~std::uint64_t{1};
                const auto n = target ? startingAt(target) : std::nullopt;
                if (!n)
                    continue;
                if (k == 1)
                    reset = *n;
                else
                    interrupts.push_back(*n);
            }
            break;
        }
        case DeviceFamily::Avr: {
            // The vectors: one jump each from address 0 on.
            std::uint64_t at = 0;
            for (std::uint32_t n : regions_) {
                const CallNode& v = a_.Nodes[n];
                if (v.Address != at || v.Out.size() != 1 || v.Out[0].Kind != CallEdgeKind::Jump)
                    break;
                if (at == 0) {
                    reset = n;
                } else {
                    rootTaken_.push_back(n); // the vector stays with its stub
                    if (!reset || v.Out[0].Target != a_.Nodes[*reset].Out[0].Target)
                        interrupts.push_back(v.Out[0].Target);
                }
                at += v.Size * addressesPerUnit(family());
            }
            break;
        }
        }
        if (reset)
            a_.Entries.push_back({*reset, EntryKind::Reset, {}});
        if (main)
            a_.Entries.push_back({*main, EntryKind::Main, {}});
        std::vector<std::uint32_t> seen;
        for (std::uint32_t n : interrupts) {
            n = handlerOf(n);
            if (n == reset || n == main || std::find(seen.begin(), seen.end(), n) != seen.end())
                continue;
            seen.push_back(n);
        }
        std::sort(seen.begin(), seen.end(), [&](std::uint32_t x, std::uint32_t y) {
            return a_.Nodes[x].Address < a_.Nodes[y].Address;
        });
        for (std::uint32_t n : seen)
            a_.Entries.push_back({n, EntryKind::Interrupt, {}});
    }

    // Strongly connected components over call and jump edges (Tarjan, without
    // recursion); components come out callees first.
    std::vector<std::vector<std::uint32_t>> components() const {
        const std::size_t count = a_.Nodes.size();
        std::vector<std::uint32_t> index(count, UINT32_MAX), low(count, 0);
        std::vector<bool> onStack(count, false);
        std::vector<std::uint32_t> stack;
        std::vector<std::vector<std::uint32_t>> result;
        std::uint32_t next = 0;
        struct Frame {
            std::uint32_t node;
            std::size_t edge;
        };
        for (std::uint32_t start = 0; start < count; ++start) {
            if (index[start] != UINT32_MAX)
                continue;
            std::vector<Frame> frames{{start, 0}};
            index[start] = low[start] = next++;
            stack.push_back(start);
            onStack[start] = true;
            while (!frames.empty()) {
                Frame& f = frames.back();
                const auto& out = a_.Nodes[f.node].Out;
                if (f.edge < out.size()) {
                    const CallEdge& e = out[f.edge++];
                    if (e.Kind == CallEdgeKind::Address)
                        continue;
                    const std::uint32_t t = e.Target;
                    if (index[t] == UINT32_MAX) {
                        index[t] = low[t] = next++;
                        stack.push_back(t);
                        onStack[t] = true;
                        frames.push_back({t, 0});
                    } else if (onStack[t]) {
                        low[f.node] = std::min(low[f.node], index[t]);
                    }
                    continue;
                }
                const std::uint32_t v = f.node;
                frames.pop_back();
                if (!frames.empty())
                    low[frames.back().node] = std::min(low[frames.back().node], low[v]);
                if (low[v] == index[v]) {
                    auto& component = result.emplace_back();
                    std::uint32_t w;
                    do {
                        w = stack.back();
                        stack.pop_back();
                        onStack[w] = false;
                        component.push_back(w);
                    } while (w != v);
                }
            }
        }
        return result;
    }

    void computeDepths() {
        const std::size_t count = a_.Nodes.size();
        a_.Depths.assign(count, {});
        std::vector<std::uint32_t> componentOf(count);
        const auto comps = components();
        for (std::uint32_t c = 0; c < comps.size(); ++c)
            for (std::uint32_t n : comps[c])
                componentOf[n] = c;
        std::vector<std::uint32_t> next(count, UINT32_MAX); // the edge the chain follows
        for (std::uint32_t c = 0; c < comps.size(); ++c) {
            const auto& members = comps[c];
            bool cycle = false;
            for (std::uint32_t n : members)
                for (const CallEdge& e : a_.Nodes[n].Out)
                    if (e.Kind == CallEdgeKind::Call && componentOf[e.Target] == c)
                        cycle = true;
            if (cycle) {
                std::vector<std::uint32_t> names(members.rbegin(), members.rend());
                a_.Cycles.push_back(std::move(names));
            }
            // Within a component of jumps alone every member reaches every
            // other at no cost: they share one depth.
            CallDepth best;
            std::uint32_t bestFrom = UINT32_MAX, bestTo = UINT32_MAX;
            for (std::uint32_t n : members) {
                const CallNode& node = a_.Nodes[n];
                if (node.LocalCall)
                    best.Levels = std::max<std::uint32_t>(best.Levels, 1);
                best.AtLeast = best.AtLeast || node.IndirectSites > 0;
                best.Unknown = best.Unknown || node.TaskSwitch;
                for (const CallEdge& e : node.Out) {
                    if (e.Kind == CallEdgeKind::Address || componentOf[e.Target] == c)
                        continue;
                    const CallDepth& d = a_.Depths[e.Target];
                    best.AtLeast = best.AtLeast || d.AtLeast;
                    best.Unknown = best.Unknown || d.Unknown;
                    best.Unbounded = best.Unbounded || d.Unbounded;
                    const std::uint32_t levels =
                        d.Levels + (e.Kind == CallEdgeKind::Call ? 1u : 0u);
                    if (levels > best.Levels ||
                        (levels == best.Levels && bestTo == UINT32_MAX && levels > 0)) {
                        best.Levels = levels;
                        bestFrom = n;
                        bestTo = e.Target;
                    }
                }
            }
            best.Unbounded = best.Unbounded || cycle;
            for (std::uint32_t n : members) {
                a_.Depths[n].Levels = best.Levels;
                a_.Depths[n].AtLeast = best.AtLeast;
                a_.Depths[n].Unknown = best.Unknown;
                a_.Depths[n].Unbounded = best.Unbounded;
                next[n] = n == bestFrom ? bestTo : bestFrom;
            }
            if (bestFrom == UINT32_MAX)
                for (std::uint32_t n : members) {
                    // Around the cycle, so that the chain names it.
                    next[n] = UINT32_MAX;
                    for (const CallEdge& e : a_.Nodes[n].Out)
                        if (e.Kind != CallEdgeKind::Address && componentOf[e.Target] == c &&
                            e.Target != n) {
                            next[n] = e.Target;
                            break;
                        }
                }
        }
        for (std::uint32_t n = 0; n < count; ++n) {
            auto& chain = a_.Depths[n].Chain;
            for (std::uint32_t at = n; at != UINT32_MAX && chain.size() <= MaxChainShown;
                 at = next[at]) {
                if (std::find(chain.begin(), chain.end(), at) != chain.end())
                    break;
                chain.push_back(at);
            }
        }
        for (CallEntry& e : a_.Entries)
            e.Depth = a_.Depths[e.Node];
    }

    // Cooper, Harvey and Kennedy's iterative dominators over every edge kind,
    // from a root (node count) above the entries.
    void computeDominators() {
        const std::uint32_t count = static_cast<std::uint32_t>(a_.Nodes.size());
        const std::uint32_t root = count;
        std::vector<std::vector<std::uint32_t>> succ(count + 1), pred(count + 1);
        auto link = [&](std::uint32_t from, std::uint32_t to) {
            succ[from].push_back(to);
            pred[to].push_back(from);
        };
        for (const CallEntry& e : a_.Entries)
            link(root, e.Node);
        for (std::uint32_t n : rootTaken_)
            link(root, n);
        for (std::uint32_t n = 0; n < count; ++n)
            for (const CallEdge& e : a_.Nodes[n].Out)
                if (e.Target != n)
                    link(n, e.Target);
        // Reverse postorder from the root.
        std::vector<std::uint32_t> order, number(count + 1, UINT32_MAX);
        std::vector<bool> seen(count + 1, false);
        std::vector<std::pair<std::uint32_t, std::size_t>> frames{{root, 0}};
        seen[root] = true;
        while (!frames.empty()) {
            auto& [v, k] = frames.back();
            if (k < succ[v].size()) {
                const std::uint32_t t = succ[v][k++];
                if (!seen[t]) {
                    seen[t] = true;
                    frames.push_back({t, 0});
                }
                continue;
            }
            order.push_back(v);
            frames.pop_back();
        }
        std::reverse(order.begin(), order.end());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            number[order[i]] = i;
        std::vector<std::uint32_t> idom(count + 1, UINT32_MAX);
        idom[root] = root;
        auto intersect = [&](std::uint32_t x, std::uint32_t y) {
            while (x != y) {
                while (number[x] > number[y])
                    x = idom[x];
                while (number[y] > number[x])
                    y = idom[y];
            }
            return x;
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 1; i < order.size(); ++i) {
                const std::uint32_t v = order[i];
                std::uint32_t d = UINT32_MAX;
                for (std::uint32_t p : pred[v])
                    if (idom[p] != UINT32_MAX)
                        d = d == UINT32_MAX ? p : intersect(p, d);
                if (d != idom[v]) {
                    idom[v] = d;
                    changed = true;
                }
            }
        }
        a_.Dominator.assign(count, CallAnalysis::Root);
        a_.Retained.assign(count, 0);
        a_.Reachable.assign(count, false);
        std::vector<std::uint64_t> retained(count + 1, 0);
        for (std::size_t i = order.size(); i-- > 0;) {
            const std::uint32_t v = order[i];
            if (v != root)
                retained[v] += a_.Nodes[v].Size;
            if (v != root)
                retained[idom[v]] += retained[v];
        }
        for (std::uint32_t n = 0; n < count; ++n) {
            a_.Reachable[n] = seen[n];
            if (!seen[n]) {
                a_.Retained[n] = a_.Nodes[n].Size; // its own, as no root keeps it
                if (a_.Nodes[n].Listed)
                    a_.Unreachable.push_back(n);
                continue;
            }
            a_.Retained[n] = retained[n];
            a_.Dominator[n] = idom[n] == root ? CallAnalysis::Root : idom[n];
        }
        a_.RootRetained = retained[root];
    }

    const TStringList& lines_;
    const std::vector<ROMItem>& items_;
    CallAnalysis a_;
    std::size_t listed_ = 0;
    std::vector<std::uint32_t> ranges_, regions_;
    std::vector<std::uint64_t> reach_; // per entry of ranges_
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>()(s);
        }
    };
    std::unordered_map<std::string, std::uint32_t, ViewHash, std::equal_to<>> byName_;
    std::unordered_map<std::string_view, std::vector<Place>, ViewHash, std::equal_to<>> labels_;
    std::vector<Record> records_;
    std::vector<std::uint64_t> callTargets_;
    std::vector<std::uint32_t> rootTaken_;
};

} // namespace

std::string HexAddressText(std::uint64_t address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const std::size_t width = address > 0xFFFF ? 8 : 4;
    for (; address > 0 || text.size() < width; address >>= 4)
        text.insert(text.begin(), digits[address & 15]);
    return "0x" + text;
}

std::string_view NoLineKindName(NoLineKind kind) {
    switch (kind) {
    case NoLineKind::BeforeFirstReference:
        return "before the first source line";
    case NoLineKind::DataInRoutine:
        return "data inside routines";
    case NoLineKind::OutsideTable:
        return "code outside the location table";
    case NoLineKind::Constant:
        return "constants";
    }
    return {};
}

std::string_view EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Main:
        return "main";
    case EntryKind::Interrupt:
        return "interrupt";
    case EntryKind::Reset:
        return "reset";
    }
    return {};
}

std::optional<std::uint32_t> HardwareStackOf(std::string_view device) {
    switch (FamilyOf(device)) {
    case DeviceFamily::Pic18:
        return 31;
    case DeviceFamily::MidRange8:
        break;
    default:
        return std::nullopt;
    }
    // "P16F877A", "P16LF1827", "P10F200": the part number after the letters.
    std::size_t i = 3;
    while (i < device.size() && !isDigit(device[i]))
        ++i;
    std::size_t j = i;
    while (j < device.size() && isDigit(device[j]))
        ++j;
    const std::string_view digits = device.substr(i, j - i);
    const std::string_view series = device.substr(1, 2);
    if (digits.size() == 4 && digits.front() == '1')
        return 16; // enhanced mid-range
    if (series == "10")
        return digits.starts_with("32") ? 8 : 2;
    if (digits.front() == '5' && (series == "12" || digits.size() <= 3))
        return 2; // baseline: PIC12F5xx, PIC16F5x, PIC16F5xx
    return 8;
}

std::optional<CallDepth> CallAnalysis::MainDepth() const {
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Main)
            return e.Depth;
    return std::nullopt;
}

std::optional<CallDepth> CallAnalysis::DeepestInterrupt() const {
    std::optional<CallDepth> deepest;
    auto deeper = [](const CallDepth& x, const CallDepth& y) {
        return std::tuple(x.Unbounded, x.Unknown, x.Levels) >
               std::tuple(y.Unbounded, y.Unknown, y.Levels);
    };
    for (const CallEntry& e : Entries)
        if (e.Kind == EntryKind::Interrupt && (!deepest || deeper(e.Depth, *deepest)))
            deepest = e.Depth;
    return deepest;
}

CallDepth CallAnalysis::WorstCase() const {
    CallDepth worst = MainDepth().value_or(CallDepth{});
    if (const auto irq = DeepestInterrupt()) {
        worst.Levels += 1 + irq->Levels;
        worst.AtLeast = worst.AtLeast || irq->AtLeast;
        worst.Unbounded = worst.Unbounded || irq->Unbounded;
        worst.Unknown = worst.Unknown || irq->Unknown;
        worst.Chain.insert(worst.Chain.end(), irq->Chain.begin(), irq->Chain.end());
    }
    return worst;
}

std::optional<std::uint32_t> CallAnalysis::Find(std::string_view name) const {
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (Nodes[n].Name == name)
            return n;
    for (std::uint32_t n = 0; n < Nodes.size(); ++n)
        if (AnsiSameText(Nodes[n].Name, name))
            return n;
    return std::nullopt;
}

std::vector<std::uint32_t> CallAnalysis::Callees(std::uint32_t node) const {
    std::vector<std::uint32_t> out;
    for (const CallEdge& e : Nodes[node].Out)
        if (e.Kind != CallEdgeKind::Address)
            out.push_back(e.Target);
    return out;
}

std::vector<std::vector<std::uint32_t>> CallAnalysis::ChainsTo(std::uint32_t node) const {
    // Breadth first back along the callers: the shortest chain from each entry.
    std::vector<std::uint32_t> via(Nodes.size(), UINT32_MAX);
    std::vector<bool> seen(Nodes.size(), false);
    std::vector<std::uint32_t> queue{node};
    seen[node] = true;
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (std::uint32_t c : Nodes[queue[k]].Callers)
            if (!seen[c]) {
                seen[c] = true;
                via[c] = queue[k];
                queue.push_back(c);
            }
    std::vector<std::vector<std::uint32_t>> chains;
    for (const CallEntry& e : Entries) {
        if (!seen[e.Node])
            continue;
        auto& chain = chains.emplace_back();
        for (std::uint32_t at = e.Node; at != UINT32_MAX; at = via[at])
            chain.push_back(at);
    }
    std::stable_sort(chains.begin(), chains.end(),
                     [](const auto& x, const auto& y) { return x.size() < y.size(); });
    return chains;
}

std::vector<RoutineLine> RoutineListing(const TStringList& lines, const CallAnalysis& calls,
                                        std::uint32_t node) {
    std::vector<RoutineLine> out;
    const CallNode& n = calls.Nodes[node];
    const std::size_t count = static_cast<std::size_t>(lines.Count());
    if (n.FirstLine >= count)
        return out;
    // From its label, with the source lines above its first code, to its end.
    std::size_t first = n.FirstLine;
    while (first > 0 && first + MaxChainShown > n.FirstLine) {
        const std::string_view above = lines[first - 1];
        if (above.starts_with("0x") || above.starts_with("; end of "))
            break;
        --first;
        if (!above.starts_with(";") && TrimmedView(above).ends_with(':') &&
            !TrimmedView(above).starts_with("L_"))
            break; // its own label
    }
    std::size_t last = n.LastLine;
    while (last + 1 < count && last < n.LastLine + 4 && !lines[last].starts_with("; end of ") &&
           !lines[last + 1].starts_with("0x"))
        ++last;
    std::size_t reference = SIZE_MAX;
    for (std::size_t i = first; i <= last; ++i) {
        const std::string_view line = lines[i];
        out.push_back({i, std::nullopt});
        std::string_view file, text;
        std::uint32_t number = 0;
        if (line.starts_with(";") && parseReference(line, file, number, text)) {
            reference = out.size() - 1;
            out.back().Size = 0;
        } else if (line.starts_with("0x") && reference != SIZE_MAX) {
            const CodeLine c = parseCodeLine(calls.Family, line);
            if (!c.fault && !c.data)
                *out[reference].Size += c.size;
        }
    }
    return out;
}

CallAnalysis AnalyzeCalls(const TStringList& lines, std::string_view deviceName,
                          const std::vector<ROMItem>& items) {
    return Analyzer(lines, deviceName, items).Run();
}
