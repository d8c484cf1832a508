#include "level.h"
void Level::LoadBitmapMap(const char*) { throw "map loading is not built yet"; }
void Level::LoadNextMap(int) { throw "map loading is not built yet"; }
