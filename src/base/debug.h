// The developers' diagnostic log, "debug.txt", truncated at each start.
#pragma once

#include <fstream>
#include <string>

extern std::ofstream debug;

// Opens the log at `path`, emptied. Until then, and when the file cannot be
// made (a read-only folder, a folder in its place), every line written is
// silently dropped and the program runs on.
void OpenLog(const std::string& path);

// Writes one whole line, "(file:line) text", from any thread while the
// main thread may be writing through `debug`: one write() to the end of
// the file (the log is opened for appending, so neither overwrites the
// other). For the last words of a program that ends on another thread.
void LogLineNow(const char* file, int line, const std::string& text);

// Starts a log line with "(file:line) " of the statement that writes it.
// End every line with std::endl so it reaches the file at once.
#define LOG_AT "(" << __FILE__ << ":" << __LINE__ << ") "

// Why the file cannot be opened for reading, in words for a log line
// ("No such file or directory"); empty when it opens. An empty name is
// what a list that ends too early leaves behind, and is said to be one.
std::string OpenProblem(const char* path);
// The same, or `otherwise` when the file opens: why a file that was read
// gave nothing usable.
std::string OpenProblemOr(const char* path, const char* otherwise);
