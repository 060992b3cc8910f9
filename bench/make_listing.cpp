// Writes a generated project (project file, listing, log) of about N listing
// lines into a folder, for measuring the report tool against wc -l.
//   zelmora_make_listing FOLDER LINES

#include "tests/support/ListingGenerator.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zelmora_make_listing FOLDER LINES\n";
        return 2;
    }
    const std::size_t lines = std::strtoull(argv[2], nullptr, 10);
    std::cout << WriteProject(GenerateProject(ConfigForLines(lines)), argv[1],
                              "Bench" + std::to_string(lines))
              << "\n";
    return 0;
}
