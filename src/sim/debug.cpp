#include "sim/debug.h"

// Opened before main runs; if the file cannot be created the stream stays
// failed and every write to it is silently dropped.
std::ofstream debug("debug.txt", std::ios::out | std::ios::trunc);
