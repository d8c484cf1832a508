#include "level.h"
bool Level::Hitting(float, float, float) const { return true; }
bool Level::OnMonster(float, float) const { return true; }
void Level::Collide(float, float&, float, float&, float) {}
bool Level::SeesPlayer(const Object&) { return false; }
void CheckVisibility(BITMAP*, int, int, int) {}
