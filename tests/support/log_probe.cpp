// Writes one log line from a fresh process, so tests can see what the log
// does at start-up in a folder of their choosing.
#include "base/debug.h"

int main()
{
    OpenLog("debug.txt");
    debug << LOG_AT << "probe " << 42 << std::endl;
    return 0;
}
