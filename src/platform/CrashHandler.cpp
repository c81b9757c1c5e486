#include "platform/CrashHandler.h"

void CrashHandler::install(const char*, const char*)
{
}
