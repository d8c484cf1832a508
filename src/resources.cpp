#include "level.h"
Level::Level(const char*) { throw "level loading is not built yet"; }
