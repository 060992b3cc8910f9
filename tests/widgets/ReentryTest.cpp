// Starting with odd arguments, and a reload that gets in while the item grid
// is being filled.

#include "testkit/MainWindowFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

#ifndef ZELMORA_BINARY
#error "ZELMORA_BINARY must name the program"
#endif

TEST(ProgramStart, QtOptionsAreTheProjectPathNotQtsOwn) {
    for (const QStringList& arguments :
         {QStringList{"-platform", "x.mcppi"}, QStringList{"-style", "y.mcppi"},
          QStringList{"-geometry", "10x10"}}) {
        QProcess zelmora;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        zelmora.setProcessEnvironment(environment);
        zelmora.start(ZELMORA_BINARY, arguments);
        ASSERT_TRUE(zelmora.waitForStarted());
        // Still running after a while: it did not abort on an unknown platform
        // and waits at its message about the missing listing.
        EXPECT_FALSE(zelmora.waitForFinished(1500)) << arguments.join(' ').toStdString();
        zelmora.kill();
        zelmora.waitForFinished();
    }
}

TEST_F(MainWindowTest, ReloadDuringTheItemFillLeavesNoHalfBuiltGrid) {
    ScratchDir dir;
    const std::string project = CopySampleProject(dir.Path());
    Start(project);
    // The next reload fails part-way, after two items.
    WriteFile(dir.File("Conveyor.lst"),
              "//** Routines locations **\r\n\r\n\r\n0x0 [4] a\r\n0x4 [4] b\r\n0x8 [zz] c\r\n");
    TForm1& f = *form;
    // The reload gets in at the fill's first chance to process messages.
    f.InvokeLater([&] { driver::Click(*f.ReloadButton); });
    driver::ClickCell(*f.ModuleStringGrid, 0, 3); // Motor
    driver::WaitUntil([] { return false; }, 50);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, "'zz' is not a valid integer value.");
    // What a failed analysis leaves, and nothing the interrupted fill made of it.
    EXPECT_EQ(f.StringGrid1->RowCount(), 1);
    EXPECT_EQ(f.ModuleStringGrid->RowCount(), 1);
    EXPECT_EQ(f.Label6->Caption(), "");
    EXPECT_EQ(f.SelectedUnit(), "");
    ExpectIdle(f);
}
