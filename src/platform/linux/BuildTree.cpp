/*
 * Gives the folder compiled in as ZY_BUILD_TREE, or an empty string without that macro.
 */
#include "platform/linux/BuildTree.h"

QString BuildTree::folder()
{
#ifdef ZY_BUILD_TREE
    return QStringLiteral(ZY_BUILD_TREE);
#else
    return {};
#endif
}
