/*
 * Holds the one installed Workspace pointer, not owned: setWorkspace() swaps it, and must run
 * before workspace() dereferences it.
 */
#include "platform/workspace.h"

#include <QtGlobal>

namespace kuvo {

namespace {
Workspace *current = nullptr;
} // namespace

Workspace &workspace()
{
    Q_ASSERT(current);
    return *current;
}

Workspace *setWorkspace(Workspace *w)
{
    Workspace *previous = current;
    current = w;
    return previous;
}

} // namespace kuvo
