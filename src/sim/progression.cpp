// The order of play: the manifest's maps one after another, a retry of
// the map being played, or a restart from the first.
#include <iterator>

#include "base/error.h"
#include "sim/level.h"

namespace {

// A monster of variant v is drawn with monsterAnims[v].
void CheckMonsterAnims(const Level& level)
{
    for (const Object& o : level.objects) {
        if (o.kind != KIND_MONSTER)
            continue;
        if (level.monsterAnims.empty())
            throw FatalError("This map has monsters, but the level list names no monster animation");
        if (o.variant >= static_cast<int>(level.monsterAnims.size()))
            throw FatalError(
                "This map has shooting monsters, but the level list names fewer than two monster animations");
    }
}

}  // namespace

bool Level::LoadNextMap(int mode)
{
    if (!currentSet) {
        current = maps.begin();
        currentSet = true;
    }
    if (mode == -1) {
        current = maps.begin();
    } else if (mode == 1 && current != maps.begin()) {
        // Back onto the map loaded last; the power-up is lost with the life.
        weapon = WEAPON_SINGLE;
        --current;
    }
    if (current == maps.end())
        return false;
    playerAngle = 0.0f;
    LoadBitmapMap(current->c_str());
    CheckMonsterAnims(*this);
    ++current;
    ++mapLoads;
    calmness = 1.0f;
    return true;
}

bool Level::EnterMap(int n)
{
    // Every map before it is loaded too, as the game has always resumed:
    // one that fails to load stops the run wherever it lies.
    if (!RestartMap())
        return false;
    for (int i = 1; i < n; ++i) {
        if (!NextMap())
            return false;
    }
    return true;
}

bool Level::RetryMap()
{
    calmness = 1.0f;
    deathTimer = kDeathTicks;
    return LoadNextMap(1);
}

bool Progression::MapFinished(Level& level)
{
    return level.NextMap();
}

void Progression::BreakdownOver(Level& level)
{
    level.RetryMap();
}

int Level::MapNumber() const
{
    if (!currentSet)
        return 0;
    // The cursor stands one past the map loaded last.
    std::list<std::string>::const_iterator next = current;
    return static_cast<int>(std::distance(maps.cbegin(), next));
}
