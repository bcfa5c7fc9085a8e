// A network module as an install from before the entry table had a version left it: the table
// starts straight with its functions. Calling any of them ends the process.
#include <QtGlobal>

#include <cstdlib>

namespace {

void calledThroughTheWrongSlot()
{
    std::abort();
}

using Slot = void (*)();

const Slot entries[] = { &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot,
    &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot,
    &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot,
    &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot, &calledThroughTheWrongSlot };

} // namespace

extern "C" Q_DECL_EXPORT const void *zyNetworkEntries()
{
    return entries;
}
