#include "base/debug.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opened by the program once it knows where the log goes (OpenLog); the
// headless tools never open it.
std::ofstream debug;

namespace {
// The same file as `debug`, for LogLineNow.
int lineFd = -1;
}  // namespace

void OpenLog(const std::string& path)
{
    if (debug.is_open())
        debug.close();
    if (lineFd >= 0)
        close(lineFd);
    debug.clear();
    // Emptied here, then both ways in append to its end, wherever the
    // other left it.
    lineFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (lineFd >= 0)
        debug.open(path, std::ios::app);
}

void LogLineNow(const char* file, int line, const std::string& text)
{
    if (lineFd < 0)
        return;
    std::string whole = "(" + std::string(file) + ":" + std::to_string(line) + ") " + text + "\n";
    // A line this short goes out whole.
    ssize_t written = write(lineFd, whole.data(), whole.size());
    (void)written;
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
