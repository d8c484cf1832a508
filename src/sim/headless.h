// The world without a window: what the headless tools (the automatic
// player, the demo checker, the soak run, the benchmarks) build a level
// from.
#pragma once

#include <functional>
#include <string>

class Level;
class MapReader;

// Reads the manifest the way the game does and keeps what the rules of
// play need: the map list and every animation's timing and number of
// frames (the frames get no textures). Nothing is heard. The maps are read
// with `maps`. Throws the game's texts for a missing manifest or a broken
// animation file.
// With `resolve`, every animation named is the file it gives (a level
// pack's names).
void LoadHeadless(Level& level, const char* manifest, const MapReader& maps,
                  const std::function<std::string(const std::string&)>& resolve = nullptr);
