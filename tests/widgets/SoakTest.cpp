// Many reloads in one process: the results never change and resident memory
// stays flat. Under the asan preset, LeakSanitizer checks the same run at exit.

#include "testkit/MainWindowFixture.h"
#include "tests/support/ListingGenerator.h"

#include <fstream>

namespace {
// Resident memory in KiB, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// What a reload shows, and the listing's line count.
std::vector<std::string> results(const TForm1& f) {
    std::vector<std::string> all = ShownResults(f);
    all.push_back(std::to_string(f.Model().ListLines().Count()));
    return all;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in quarantine, so resident memory grows
// by design; LeakSanitizer stands in for this check.
constexpr bool residentMemoryMeaningful = false;
#else
constexpr bool residentMemoryMeaningful = true;
#endif

class SoakTest : public MainWindowTest {};
} // namespace

TEST_F(SoakTest, ReloadsGiveTheSameResultsInFlatMemory) {
    ScratchDir dir;
    const std::string generated =
        WriteProject(GenerateProject(ConfigForLines(100000)), dir.Path(), "Generated");
    const struct {
        std::string project;
        int reloads;
        long toleranceKiB;
    } runs[] = {
        {SampleProject(), 1000, 1024},
        {generated, 100, 4096},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.project);
        Start(run.project);
        ASSERT_TRUE(dialogs->messages.empty());
        const std::vector<std::string> expected = results(*form);
        ASSERT_GT(form->Model().Current().Analysis.Items.size(), 0u);
        // Warm-up: caches, allocator pools and Qt's own first-time work.
        for (int i = 0; i < 10; ++i)
            form->ReloadButtonClick();
        // The allocator settles on its level within the first half of the
        // reloads (a 100k-line project's call graph comes with each); what
        // grows after that is kept from reload to reload.
        long before = residentKiB();
        for (int i = 0; i < run.reloads; ++i) {
            if (i == run.reloads / 2)
                before = residentKiB();
            form->ReloadButtonClick();
            if (results(*form) != expected) {
                ADD_FAILURE() << "reload " << i << " gave other results";
                break;
            }
        }
        const long grown = residentKiB() - before;
        if (residentMemoryMeaningful) {
            EXPECT_LE(grown, run.toleranceKiB)
                << "KiB more over the last " << run.reloads - run.reloads / 2 << " reloads";
        }
        EXPECT_TRUE(dialogs->messages.empty());
        TearDown();
    }
}
