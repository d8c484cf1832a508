#include "level.h"
bool operator<(const Object&, const Object&) { return false; }
void Level::Draw() {}
float Level::zDist(float, float) const { return 0; }
void Level::DrawFloor(int, int) {}
void Level::DrawWall(int, int, int) {}
void Level::DrawBig(const Object&, unsigned int) {}
void Level::DrawSmall(const Object&, unsigned int) {}
void Level::DrawBullet(const Object&) {}
void Level::DrawPower(unsigned int) {}
void Level::DrawHealth() {}
void Level::DrawDirectionTip() {}
