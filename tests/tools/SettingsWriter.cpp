// Developer tool for tests/tools/settings-kill-loop.sh: writes both order
// choices to a settings file over and over, as a user clicking the radio
// buttons would, until it has written COUNT times (0: until it is killed).
//   zelmora_settings_writer FILE [COUNT]

#include "platform/core/SysUtils.h"
#include "support/SimpleIniFile.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: zelmora_settings_writer FILE [COUNT]\n";
        return 2;
    }
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    TSimpleIniFile settings(argv[1]);
    int failures = 0;
    for (long i = 0; count == 0 || i < count; ++i) {
        try {
            settings.WriteInteger("ModuleOrder", "Index", static_cast<std::int32_t>(i % 2));
            settings.WriteInteger("FunctionOrder", "Index", static_cast<std::int32_t>(i % 5));
        } catch (const Exception& error) {
            std::cerr << error.Message() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
