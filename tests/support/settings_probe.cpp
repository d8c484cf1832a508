// Saves settings from a fresh process in the folder it is started in, so
// tests can see what saving does at start-up there: two saves of "Level",
// then a log line with the "Level" it reads back.
#include <allegro.h>
#include <cerrno>
#include <cstdlib>

#include "base/debug.h"
#include "platform/settings.h"

int main()
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 2;
    OpenLog("debug.txt");
    OpenSettings("virus.cfg");
    WriteSetting("Level", 1);
    WriteSetting("Level", 2);
    debug << LOG_AT << "probe read back " << ReadSetting("Level") << std::endl;
    return 0;
}
