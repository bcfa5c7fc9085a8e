#include "companion/AmbientSound.h"

// The enumeration needs no code of its own yet; this keeps the header compiling on its own.
