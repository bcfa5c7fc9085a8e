#include "low/Plain.h"

#include "high/Widget.h"
