#include "sim/input.h"
#include "sim/level.h"

TickResult Level::RunUnsettledTick(const TickInput& input)
{
    SpreadVirus();
    TickResult result = TickResult::Played;
    if (HandleObjects()) {
        if (events)
            events->AttemptEnded(*this, TickResult::MapFinished);
        if (!LoadNextMap(0))
            return TickResult::GameWon;
        result = TickResult::MapFinished;
    }
    // The player control starts the map over and plays the keys of this
    // tick on it.
    if (BreakdownOver()) {
        if (events)
            events->AttemptEnded(*this, TickResult::Retried);
        result = TickResult::Retried;
    }
    HandleInput(input);
    return result;
}
