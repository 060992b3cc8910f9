/*
 * Builds a made-up compiler project in memory, made of a listing, a project file and a log, and
 * writes it to disk on request. Units are drawn up first, then routines and constants that belong
 * to them, then variables. The listing is written from these lists, first the code and then the
 * location tables, so names and sizes agree between the two. The RAM and ROM totals in the log are
 * added up from the same data. Random choices come from the seed in the configuration, and a draw
 * added or moved changes what follows it in the same sequence.
 */
#include "ListingGenerator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

// Scales the counts with the length, with a floor for each so that small listings still have
// something of every sort. 10000 lines give 300 routines, 100 constants, 100 variables and 3
// units; 100 lines would give 3, 1, 1 and 0 and are raised to 10, 4, 8 and 3.
GeneratorConfig ConfigForLines(std::size_t lines) {
    GeneratorConfig config;
    config.Lines = lines;
    config.Routines = std::max<std::size_t>(10, lines * 3 / 100);
    config.Constants = std::max<std::size_t>(4, lines / 100);
    config.Variables = std::max<std::size_t>(8, lines / 100);
    config.Units = std::max<std::size_t>(3, lines * 3 / 10000);
    return config;
}

namespace {
const char* const extensions[] = {".c", ".mpas", ".mbas"};
// The number of entries is repeated as pick(10) where instructions are written, and must change
// with this list.
const char* const mnemonics[] = {"MOV", "ADD", "SUB",  "CALL", "GOTO",
                                 "BRA", "CP",  "BTSC", "INC",  "CLR"};
// Eight entries, a count repeated in each pick(8) and in the % 8 of the variables.
const char* const words[] = {"speed", "count", "i", "limit", "state", "value", "index", "buffer"};

// cStyle decides how routines and variables are named, and whether a blank follows the comma in
// the source lines of the listing.
struct Unit {
    std::string name;
    std::string file;
    bool cStyle;
};

// The star takes the number of digits from the argument: hex(0x200, 6) gives "0x000200". Longer
// values are not cut to that width.
std::string hex(std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

// One row of a location table. The size is padded to five places, so 24 is written as "[   24]".
std::string location(std::uint32_t address, std::uint32_t size, const std::string& name) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%5u]", size);
    return hex(address, 6) + "    " + buffer + "    " + name;
}
} // namespace

// config.Units must be at least 1, because routines, constants and variables draw their unit by a
// remainder of that count.
GeneratedProject GenerateProject(const GeneratorConfig& config) {
    std::mt19937_64 random(config.Seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    std::vector<Unit> units;
    for (std::size_t u = 0; u < config.Units; ++u) {
        // Units 16, 33, 50 and so on are libraries, so fewer than 17 units have none.
        const bool lib = u % 17 == 16;
        std::string name = lib ? "__Lib_Module" + std::to_string(u) : "Unit" + std::to_string(u);
        const char* ext = lib ? ".c" : extensions[u % 3];
        units.push_back({name, name + ext, std::string(ext) == ".c"});
    }

    struct Entry {
        std::string name;
        std::size_t unit;
        std::uint32_t size;
    };
    std::vector<Entry> routines, constants;
    for (std::size_t r = 0; r < config.Routines; ++r) {
        // The first routine is always in unit 0, which is a .c unit, so its name "_main" fits the
        // C naming. The number at the end of the other names keeps them apart.
        const std::size_t u = r == 0 ? 0 : pick(units.size());
        const Unit& unit = units[u];
        // C names carry a leading underscore; Pascal and Basic ones the unit's name.
        std::string name = unit.cStyle ? "_" + std::string(words[pick(8)]) + "_" + std::to_string(r)
                                       : unit.name + "_Proc" + std::to_string(r);
        routines.push_back({r == 0 ? "_main" : name, u, static_cast<std::uint32_t>(4 + pick(400))});
    }
    for (std::size_t c = 0; c < config.Constants; ++c) {
        const std::size_t u = pick(units.size());
        constants.push_back({"_const_" + units[u].name + "_" + std::to_string(c), u,
                             static_cast<std::uint32_t>(2 + pick(200))});
    }

    // Variables, from a sequence of their own: globals one after the other
    // from the start of RAM, and for some routines an argument and a local in
    // a frame that all frames overlay.
    std::mt19937_64 varRandom(config.Seed + 1);
    constexpr std::uint32_t ramStart = 0x0800;
    constexpr std::uint32_t ramLimit = 0x8000; // 30 KiB of RAM, as the default device has
    // A routine with a frame uses up two variables, its argument and its local. Of 100 variables
    // 33 routines take 66, and the loop below makes the other 34 globals.
    const std::size_t framed = std::min(routines.size(), config.Variables / 3);
    struct Variable {
        std::string name;
        std::uint32_t address;
        std::uint32_t size;
    };
    std::vector<Variable> variables;
    std::vector<std::string> frames(routines.size()); // a routine's argument, if it has one
    std::uint32_t nextGlobal = ramStart;
    for (std::size_t v = 0; v + 2 * framed < config.Variables; ++v) {
        const std::size_t u = static_cast<std::size_t>(varRandom() % units.size());
        const std::string word = words[varRandom() % 8];
        // 2, 4, 8 or 16 bytes, so the addresses of the globals stay even.
        const auto size = static_cast<std::uint32_t>(2u << (varRandom() % 4));
        variables.push_back({units[u].cStyle ? "_" + word + "_" + std::to_string(v)
                                             : units[u].name + "_" + word + std::to_string(v),
                             nextGlobal, size});
        nextGlobal += size;
    }
    const std::uint32_t frameStart = nextGlobal;
    for (std::size_t r = 0; r < framed; ++r) {
        // The label drops a leading underscore: "_speed_12" becomes "FARG_speed_12_value" and
        // "speed_12_i_L0".
        const std::string label = routines[r].name.substr(routines[r].name[0] == '_' ? 1 : 0);
        frames[r] = "FARG_" + label + "_value";
        variables.push_back({frames[r], frameStart, 2});
        variables.push_back({label + "_i_L0", frameStart + 2, 2});
    }
    // All frames lie on the same four bytes, so together they add 4 however many routines have
    // one.
    const std::uint32_t ramEnd = framed > 0 ? frameStart + 4 : frameStart;
    // For an even k a routine with a frame gets its own argument, otherwise a variable chosen by
    // arithmetic. It draws no random number, so it leaves the sequence of the listing alone. W0
    // stands in when there are no variables.
    auto operand = [&](std::size_t r, std::size_t k) -> std::string {
        if (!frames[r].empty() && k % 2 == 0)
            return frames[r];
        return variables.empty() ? "W0" : variables[(r * 31 + k) % variables.size()].name;
    };

    std::string out;
    out.reserve(config.Lines * 42);
    std::size_t lines = 0;
    // The listing is written only through here, which keeps the count of lines in step with the
    // text.
    auto line = [&](const std::string& text) {
        out += text;
        out += "\r\n";
        ++lines;
    };
    line("; LST file generated by zlist - v.2.0 ");
    line("; Date/Time: 15.12.2026 09:41:27");
    line(";----------------------------------------------");
    line("");
    line(";Address Opcode \tASM");

    // Each constant takes two lines, its declaration and its table row. Each routine takes six:
    // label, source line, end label, RETURN, end comment and table row. Variable rows are not
    // counted, so config.Lines is a target and not an exact length.
    const std::size_t fixed = 20 + 2 * config.Constants + 6 * config.Routines;
    // What is left is shared out evenly: for 10000 lines (10000 - 2020) / 300 gives 26 lines a
    // routine. The comparison comes first because the unsigned subtraction would wrap around for a
    // small config.Lines.
    const std::size_t perRoutine =
        config.Lines > fixed ? (config.Lines - fixed) / std::max<std::size_t>(1, config.Routines)
                             : 2;
    std::uint32_t address = 0x200;
    std::size_t nextConstant = 0;
    for (std::size_t r = 0; r < routines.size(); ++r) {
        const Entry& e = routines[r];
        const Unit& unit = units[e.unit];
        // Constants are declared in the code part, among the routines.
        while (nextConstant < constants.size() &&
               nextConstant * routines.size() <= r * constants.size()) {
            // Spreads the constants over the routines: with 300 routines and 100 constants,
            // constant n is declared just before routine 3n.
            const Entry& c = constants[nextConstant++];
            line(";" + units[c.unit].file + "," + std::to_string(1 + pick(90)) + " :: " + c.name +
                 " [" + std::to_string(c.size) + "]");
        }
        line(e.name + ":");
        std::size_t sourceLine = 10 + pick(500);
        line(";" + unit.file + "," + std::to_string(sourceLine++) + " :: \t\tvoid " + e.name +
             "() {");
        for (std::size_t k = 0; k < perRoutine; ++k) {
            // The order of the tests matters, as some k fit several: 9 is a source line although 9
            // % 7 is 2, and 16 is a label for the same reason. Only the two instruction forms move
            // the address on.
            if (k % 3 == 0)
                line(";" + unit.file + (unit.cStyle ? ", " : ",") + std::to_string(sourceLine++) +
                     " :: \t\t" + words[pick(8)] + " = " + words[pick(8)] + "[" + words[pick(8)] +
                     "] + " + words[pick(8)] + ";");
            else if (k % 11 == 5)
                line("L__" + e.name.substr(e.name[0] == '_' ? 1 : 0) + "_" + std::to_string(k) +
                     ":");
            else if (k % 7 == 2)
                line(hex(address += 2, 6) + "\t" +
                     hex(static_cast<std::uint32_t>(random() & 0xFFFFFF), 6) + "  \tMOV\tW" +
                     std::to_string(pick(15)) + ", " + operand(r, k));
            else
                line(hex(address += 2, 6) + "\t" +
                     hex(static_cast<std::uint32_t>(random() & 0xFFFFFF), 6) + "  \t" +
                     mnemonics[pick(10)] + "\tW" + std::to_string(pick(15)) + ", W" +
                     std::to_string(pick(15)));
        }
        // For the first routine this is "L_end_main", the name the label list at the end repeats.
        line("L_end_" + e.name.substr(e.name[0] == '_' ? 1 : 0) + ":");
        line(hex(address += 2, 6) + "\t0x060000  \tRETURN");
        line("; end of " + e.name);
    }
    line("Symbol List:");
    line("//** Routines locations **");
    line("//ADDRESS    SIZE    PROCEDURE");
    line("//----------------------------------------------");
    // The table adds up the sizes drawn for the routines; it does not use the addresses of the
    // instructions above.
    std::uint32_t at = 0x200;
    for (const Entry& e : routines) {
        line(location(at, e.size, e.name));
        at += e.size;
    }
    line("//** Variables locations ** ");
    line("//ADDRESS    SIZE    VARIABLE");
    line("//----------------------------------------------");
    // Registers below RAM, and rows repeated out of order as 16-bit listings have them.
    line(location(0x0000, 2, "WREG0"));
    line(location(0x02CC, 2, "LATB"));
    // A bit shares the address of its register and has size 0.
    line(location(0x02CC, 0, "LATB5_bit"));
    for (std::size_t v = 0; v < variables.size(); ++v) {
        line(location(variables[v].address, variables[v].size, variables[v].name));
        // After every 50 variables an earlier row is written again: after v = 49 the row of 24,
        // after 99 that of 49.
        if (v % 50 == 49)
            line(location(variables[v / 2].address, variables[v / 2].size, variables[v / 2].name));
    }
    line("//** Constants locations ** ");
    line("//ADDRESS    SIZE    CONSTANT");
    line("//----------------------------------------------");
    // Constants go on at the address where the routines ended, so at finally covers both.
    for (const Entry& c : constants) {
        line(location(at, c.size, c.name));
        at += c.size;
    }
    line("//** Label List: ** ");
    line("//----------------------------------------------");
    line("  L_end_main");

    GeneratedProject project;
    project.Listing = std::move(out);
    project.ListingLines = lines;
    project.ProjectFile = "[DEVICE]\r\nName=" + config.Device +
                          "\r\nClock=80000000\r\n[FILES]\r\nFile0=Main.c\r\nCount=1\r\n";
    // The sizes of all routines and constants together, since at started from 0x200.
    const std::uint32_t used = at - 0x200;
    project.StaticRam = ramEnd - ramStart;
    // The rest of RAM is reported as dynamic. If the variables reach past the limit it is 0, as
    // the unsigned difference would wrap around.
    const std::string ram =
        "Static RAM (bytes): " + std::to_string(project.StaticRam) +
        "   Dynamic RAM (bytes): " + std::to_string(ramEnd < ramLimit ? ramLimit - ramEnd : 0);
    // Free ROM is given the same number as used ROM, which is why both say 50%.
    project.Log = "0 1 zcc -MSF -Y -DBG -p" + config.Device +
                  " \"Main.c\"\r\nhint: 0\t1144\t" + ram + "\t" + ram +
                  "\r\nhint: 0\t1144\tUsed ROM (bytes): " + std::to_string(used) +
                  " (50%)  Free ROM (bytes): " + std::to_string(used) +
                  " (50%)\tUsed ROM (bytes): " + std::to_string(used) + " (50%)\r\n";
    return project;
}

// The folder must exist already, as a file stream creates no directories. Returns the path of the
// project file; the listing and the log lie beside it under the same name.
std::string WriteProject(const GeneratedProject& project, const std::string& folder,
                         const std::string& name) {
    const std::string base = folder + "/" + name;
    // Binary mode keeps the "\r\n" already in the texts, which Windows would otherwise write as
    // "\r\r\n". Each stream is a temporary, so its file is closed at the end of the statement.
    std::ofstream(base + ".mcpds", std::ios::binary) << project.ProjectFile;
    std::ofstream(base + ".lst", std::ios::binary) << project.Listing;
    std::ofstream(base + ".log", std::ios::binary) << project.Log;
    return base + ".mcpds";
}
