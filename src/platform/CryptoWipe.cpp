#include "platform/Crypto.h"

void Crypto::wipe(QByteArray &bytes)
{
    // Written through a volatile pointer so the compiler cannot drop the stores as dead.
    volatile char *data = bytes.isEmpty() ? nullptr : bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = 0;
    bytes.clear();
}
