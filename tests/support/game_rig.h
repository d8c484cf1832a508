// A world with what it is drawn and heard with, loaded from a manifest the
// way the game loads it (or left empty for a test to fill), and a renderer.
#pragma once

#include "platform/mapfiles.h"
#include "render/assets.h"
#include "render/renderer.h"
#include "sim/level.h"

struct LoadedGame {
    LoadedGame() : renderer(assets) { level.mapReader = &SharedMapFiles(); }
    explicit LoadedGame(const char* manifest) : LoadedGame() { LoadGame(manifest, level, SharedMapFiles(), assets); }
    LoadedGame(const LoadedGame&) = delete;
    LoadedGame& operator=(const LoadedGame&) = delete;

    Level level;
    Assets assets;
    Renderer renderer;
};
