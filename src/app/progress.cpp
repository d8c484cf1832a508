/*
 * Passes what happens in the simulated world on to sound samples, to optional cues and to the
 * saved "Level" setting. The handlers work with `cues` left null. WinGame stands apart and resets
 * the number that AttemptEnded counts up.
 */
#include "app/progress.h"

#include "platform/settings.h"
#include "platform/sound.h"
#include "render/assets.h"
#include "render/renderer.h"

const char* const kCongratulation =
    "Perhaps congratulations!  You may or may not have won the game.  You may or may not have saved the world.  "
    "Possibly good work?";

void GameEvents::Sound(SoundEffect effect)
{
    PlayEffect(effect == SoundEffect::Hit ? assets_.hitSample : assets_.hit2Sample);
    if (cues)
        cues->Captioned(effect == SoundEffect::Hit ? Cues::Heard::SoulHit : Cues::Heard::WallHit);
}

void GameEvents::AttemptEnded(const Level& level, TickResult how)
{
    if (cues)
        cues->AttemptOver();
    if (cues && (how == TickResult::MapFinished || how == TickResult::GameWon))
        cues->Captioned(Cues::Heard::MapFinished);
    // GameWon adds nothing to "Level" here. When countFinished is set it gets whatever result
    // came, not just MapFinished.
    if (saveProgress_ && countFinished)
        countFinished(level, how);
    else if (saveProgress_ && how == TickResult::MapFinished)
        WriteSetting("Level", ReadSetting("Level") + 1);
}

void GameEvents::Harmed(const Level& level, Harm harm, float fromX, float fromY)
{
    if (cues)
        cues->Harmed(level, harm, fromX, fromY);
}

void WinGame()
{
    WriteSetting("Level", 0);
}
