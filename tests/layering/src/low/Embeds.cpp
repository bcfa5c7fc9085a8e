#include "high/Widget.h"
