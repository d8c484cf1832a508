// Catches what the game writes to its log while the object lives, so a
// test can read the lines without touching debug.txt.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "base/debug.h"

class LogCapture {
public:
    LogCapture() : old_(static_cast<std::ostream&>(debug).rdbuf(text_.rdbuf())) {}
    ~LogCapture() { static_cast<std::ostream&>(debug).rdbuf(old_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(text_.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The last n characters of a log line, the whole line when it is
    // shorter: what a line must end with, past its source position.
    static std::string Tail(const std::string& line, size_t n)
    {
        return line.size() < n ? line : line.substr(line.size() - n);
    }

private:
    std::stringstream text_;
    std::streambuf* old_;
};
