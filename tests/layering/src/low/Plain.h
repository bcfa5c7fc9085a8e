#pragma once

#include "high/Value.h"
