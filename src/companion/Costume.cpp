#include "companion/Costume.h"

// The enumeration needs no code of its own; this keeps the header compiling on its own.
