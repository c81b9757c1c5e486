#pragma once

#include "orm/DataCore.h"

// A data object that names its kind with a small code (2 for the base
// settings, 0 for a remote's settings).
class NotifyData : public DataCore
{
public:
    virtual int kind() const = 0;
};
