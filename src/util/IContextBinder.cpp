/*
 * Stores a device context and pushes it to each non-null child, which passes it on to its own
 * children before reacting itself.
 */
#include "util/IContextBinder.h"

IContextBinder::~IContextBinder() = default;

void IContextBinder::setContext(DeviceContext* newContext)
{
    context = newContext;
    if (!children)
        return;
    for (IContextBinder* child : qAsConst(*children)) {
        if (!child)
            continue;
        child->setContext(newContext);
        child->contextChanged();
    }
}
