#include "sim/debug.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string OpenProblemOr(const char* path, const char* otherwise)
{
    std::string problem = OpenProblem(path);
    return problem.empty() ? otherwise : problem;
}
