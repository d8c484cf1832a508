#include "sim/input.h"
#include "sim/level.h"

TickResult Level::RunUnsettledTick(const TickInput& input, Progression& progression)
{
    SpreadVirus();
    TickResult result = TickResult::Played;
    if (HandleObjects()) {
        if (events)
            events->AttemptEnded(*this, TickResult::MapFinished);
        // The map changes here, inside the tick: the breakdown's check and
        // the tick's input below act on the map entered.
        if (!progression.MapFinished(*this))
            return TickResult::GameWon;
        result = TickResult::MapFinished;
    }
    // The map starts over, and the keys of this tick play on it.
    if (BreakdownOver()) {
        if (events)
            events->AttemptEnded(*this, TickResult::Retried);
        progression.BreakdownOver(*this);
        result = TickResult::Retried;
    }
    HandleInput(input);
    return result;
}
