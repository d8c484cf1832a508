#include "sim/debug.h"

// Opened by the program once it knows where the log goes (OpenLog); the
// headless tools never open it.
std::ofstream debug;

void OpenLog(const std::string& path)
{
    if (debug.is_open())
        debug.close();
    debug.clear();
    debug.open(path, std::ios::out | std::ios::trunc);
}
