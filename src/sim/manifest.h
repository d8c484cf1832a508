// The level manifest: whitespace-separated file names whose meaning comes
// from their position alone. Reading it makes no textures, so tools can
// use it without a GL context.
#pragma once

#include <functional>
#include <istream>
#include <list>
#include <string>
#include <vector>

struct ManifestNames {
    std::string floor;
    std::string wall;
    std::vector<std::string> monsterAnims;  // entry v is used by variant v
    std::string burst;
    std::string portalAnim;
    std::string virus;
    std::string pillAnim;
    std::string powerAnim;
    std::string weakWall;
    std::string shot;
    std::list<std::string> maps;  // every token after the shot texture
};

// Called with each monster animation name as soon as it has been read,
// before the next token is read.
using MonsterAnimHandler = std::function<void(const std::string&)>;

// Reads the tokens in order. Nothing is checked: a count that is not a
// number reads as 0 and leaves every later name empty, and names missing
// at the end stay empty.
ManifestNames ReadManifest(std::istream& in, const MonsterAnimHandler& onMonsterAnim = nullptr);

// Opens the file first; throws "Error opening file" if it cannot.
ManifestNames ReadManifest(const char* path, const MonsterAnimHandler& onMonsterAnim = nullptr);
