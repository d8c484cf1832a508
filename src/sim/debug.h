// The developers' diagnostic log, "debug.txt", truncated at each start.
#pragma once

#include <fstream>

extern std::ofstream debug;

// Starts a log line with "(file:line) " of the statement that writes it.
// End every line with std::endl so it reaches the file at once.
#define LOG_AT "(" << __FILE__ << ":" << __LINE__ << ") "
