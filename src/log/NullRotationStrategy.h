#pragma once

#include "log/RotationStrategy.h"

namespace Logging {

// Never rotates; the file is truncated when opened.
class NullRotationStrategy : public RotationStrategy
{
public:
    void initFromFile(const QFile&) override { }
    void addMessageSize(const QString&) override { }
    bool shouldRotate() override { return false; }
    void rotate() override { }
    QIODevice::OpenMode openMode() const override { return QIODevice::Truncate; }
};

} // namespace Logging
