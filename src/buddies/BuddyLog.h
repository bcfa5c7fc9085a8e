#pragma once

#include <QLoggingCategory>

// The buddy room's info messages ("room opened", "buddy joined", ...).
Q_DECLARE_LOGGING_CATEGORY(lcBuddies)
