#pragma once

#include <QString>

// The build folder, for the programs that run from it but not beside its modules and zy-helper
// (the tests and benchmarks, each in a folder of its own). It is compiled only into the shared
// library those programs link (libzy_shared.so); in Zy itself it is empty, so the installed
// program looks for its parts only in its own install, and a Zy run from the build folder finds
// them beside itself.
namespace BuildTree {

QString folder();

} // namespace BuildTree
