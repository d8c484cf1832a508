// The tick's questions answered with plain loops over every object and
// every tile: slow, obviously right, and what the tick's grid, its virus
// pass and its early-ending sight walk are checked against.
#pragma once

#include "sim/level.h"

class PlainLoops : public TickOracle {
public:
    // Column by column, in place: a tile infected earlier in this scan that
    // lies later in scan order starts its countdown in this same step.
    void SpreadVirus(Level& level) override;
    // Every object against everything after it in the list.
    void HandleContacts(Level& level) override;
    // Every point of the walk, as do_line visits them.
    bool SeesPlayer(const Level& level, const Object& monster) override;
};

// Lets `level` answer with plain loops while it lives.
class ScopedPlainLoops {
public:
    explicit ScopedPlainLoops(Level& level, bool on = true) : level_(level)
    {
        if (on)
            level_.oracle = &loops_;
    }
    ~ScopedPlainLoops() { level_.oracle = nullptr; }
    ScopedPlainLoops(const ScopedPlainLoops&) = delete;
    ScopedPlainLoops& operator=(const ScopedPlainLoops&) = delete;

private:
    Level& level_;
    PlainLoops loops_;
};
