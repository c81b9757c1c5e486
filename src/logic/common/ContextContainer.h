#pragma once

#include <QString>
#include <QVariant>

struct DeviceContext;

// Base of the per-remote workers: holds the remote's context (not owned).
class ContextContainer
{
public:
    virtual ~ContextContainer() = default;

    virtual void setContext(DeviceContext* newContext) { context = newContext; }

    // A setting of the context's remote by name; invalid without a context,
    // without settings, for an unknown name or a null value.
    QVariant settingValue(const QString& name) const;

    DeviceContext* context = nullptr;
};
