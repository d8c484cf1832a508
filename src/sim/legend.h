// The colours of a map image: one pixel per tile, its colour saying what
// the tile is and what stands on it. Any colour not listed is plain floor.
// Shared by the game's map loader, the map generator and the map checker,
// so they always agree.
#pragma once

struct LegendColour {
    int r, g, b;
};

constexpr LegendColour kLegendWall{0, 0, 0};
constexpr LegendColour kLegendWeakWall{128, 128, 0};   // breakable wall
constexpr LegendColour kLegendStart{255, 0, 255};      // player start
constexpr LegendColour kLegendChaser{255, 0, 0};       // monster, variant 0
constexpr LegendColour kLegendShooter{128, 0, 128};    // monster, variant 1
constexpr LegendColour kLegendPortal{0, 0, 255};
constexpr LegendColour kLegendInfected{0, 255, 0};     // floor the virus starts on
constexpr LegendColour kLegendPill{0, 255, 255};
constexpr LegendColour kLegendPowerUp{255, 255, 0};
