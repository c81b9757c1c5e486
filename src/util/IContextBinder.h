#pragma once

#include <QVector>

struct DeviceContext;

// A page or overlay that works on one remote: it keeps the remote's context
// and passes it on to the binders it holds.
class IContextBinder
{
public:
    IContextBinder() = default;
    virtual ~IContextBinder();

    // Stores the context, then gives it to every child, which reacts to it.
    virtual void setContext(DeviceContext* newContext);
    // A new context was set: show the remote it belongs to.
    virtual void contextChanged() = 0;

    DeviceContext* context = nullptr; // not owned
    // The binders fed from this one (not owned, nor the list); may be null.
    QVector<IContextBinder*>* children = nullptr;

private:
    Q_DISABLE_COPY(IContextBinder)
};
