#pragma once

#include "X11TestSupport.h"

#include <QApplication>
#include <QTest>

// For a test that shows widgets of its own on the X display: hands the run over to run-x11.sh,
// where Qt draws on X (not offscreen), then runs `prepare` (what the test's environment must hold
// before the application is made) and the test object.
#define ZY_X11_WIDGET_TEST_MAIN(TestObject, prepare)                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        if (X11Test::handOff(argc, argv, &status))                                                                     \
            return status;                                                                                             \
        if (X11Test::skipReason().isEmpty())                                                                           \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                                         \
        prepare;                                                                                                       \
        QApplication app(argc, argv);                                                                                  \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
