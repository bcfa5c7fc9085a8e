#pragma once

#include <QString>

// The account the program runs under.
namespace UserAccount {

// The logged-in user's full name as the system records it; empty when it has none.
QString fullName();

} // namespace UserAccount
