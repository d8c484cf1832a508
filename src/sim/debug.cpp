#include "sim/debug.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opened before main runs; if the file cannot be created the stream stays
// failed and every write to it is silently dropped.
std::ofstream debug("debug.txt", std::ios::out | std::ios::trunc);

std::string OpenProblem(const char* path)
{
    if (!path || !*path)
        return "no file name: the list that names it ends early";
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return strerror(errno);
    // A folder opens like a file, and only the reads after fail.
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    close(fd);
    return folder ? strerror(EISDIR) : "";
}
