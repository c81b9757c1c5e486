#include "logic/device/IDeviceFactory.h"

#include "logic/device/lassercontrol/LaserControl1Factory.h"
#include "logic/device/lassercontrol/LaserControlFactory.h"

const QList<IDeviceFactory*>& IDeviceFactory::factories()
{
    // Built on first use rather than by registrars in each factory's file, so
    // that linking the factories from a static library cannot drop them.
    static const QList<IDeviceFactory*> list {LaserControlFactory::instance(), LaserControl1Factory::instance()};
    return list;
}
