/*
 * Each helper keeps its state in a function-local static, so the inputs run in one process share
 * one Allegro start, one folder and one sink; a failed start, folder or write aborts.
 */
#include "support.h"

#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

void StartAllegro()
{
    static bool started = false;
    if (started)
        return;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        abort();
    set_color_depth(32);
    started = true;
}

void Keep(size_t value)
{
    static volatile size_t sink;
    sink = sink + value;
}

std::string InputFile(const uint8_t* data, size_t size, const std::string& name)
{
    static std::string dir;
    if (dir.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/virus-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        dir = pattern;
    }
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    // The order matters: a null f never reaches fwrite, and fclose is checked because buffered
    // bytes may fail only there.
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    return path;
}
