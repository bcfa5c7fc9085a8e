#pragma once

// The first lines of a folder's test unit (tests/CMakeLists.txt): the folder's test files are
// compiled together, one after another, and linked into one program with GroupMain.cpp.in. Each
// file's QTEST_MAIN (or QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN) then defines the entry that
// program calls for the test, zyTestMain_<class>, instead of a main of its own; the body is Qt
// Test's own.
//
// The files of a unit share one scope: a helper in a test's unnamed namespace takes a name no
// other test of its folder uses. A type that tests take as a column of their data rows is declared
// to Qt's meta-type system in MetaTypes.h, before any test of the unit uses it.

#include "MetaTypes.h"

#include <QTest>

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                            \
    extern "C" int zyTestMain_##TestObject(int argc, char *argv[])                                     \
    {                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                             \
        __VA_ARGS__                                                                                    \
        TestObject tc;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                          \
    }
