#include "platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserAccount {

QString fullName()
{
    // The GECOS field holds "Full Name,Room,Work phone,Home phone,Other"; only the first part
    // is the name.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_gecos)
        return {};
    const QString gecos = QString::fromLocal8Bit(result->pw_gecos);
    return gecos.section(QLatin1Char(','), 0, 0);
}

} // namespace UserAccount
