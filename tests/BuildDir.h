#pragma once

#include <QString>

// The build folder whose programs a test runs (zy, zy-helper, the modules, the drawn icons): the
// folder ctest names in ZY_TEST_BUILD_DIR, else the one the test was compiled in. The sanitizer
// build links its tests from the ordinary build's objects, so the folder compiled in is not
// always the one under test.
inline QString buildDir()
{
    return qEnvironmentVariable("ZY_TEST_BUILD_DIR", QStringLiteral(ZY_TEST_BUILD_DIR));
}
