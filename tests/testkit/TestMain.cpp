// Every test case runs in a scratch folder of its own as the current
// directory, so no test writes into the source tree or meets another's files.

#include "platform/core/Process.h"
#include "support/SimpleIniFile.h"
#include "testkit/Scratch.h"

#include <gtest/gtest.h>

#ifdef ZELMORA_TEST_WITH_QT
#include <QApplication>
#include <cstdlib>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ScratchDir scratch;
    scratch.Enter();
    InitProcess(argc, argv);
    InitSimpleIniFile();
#ifdef ZELMORA_TEST_WITH_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    int result = RUN_ALL_TESTS();
    scratch.Leave();
    return result;
}
