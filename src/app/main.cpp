// The entry function: start-up, the fixed-rate main loop, the pause menu,
// and the one place where every fatal error ends up.
#include <allegro.h>
#include <dumb.h>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/attempts.h"
#include "app/cmdline.h"
#include "app/demoplay.h"
#include "app/fatal.h"
#include "app/packplay.h"
#include "app/frames.h"
#include "app/places.h"
#include "app/progress.h"
#include "app/recordscreen.h"
#include "app/records.h"
#include "base/debug.h"
#include "base/error.h"
#include "check.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/frame.h"
#include "platform/init.h"
#include "platform/loop.h"
#include "platform/lostdisplay.h"
#include "platform/mapfiles.h"
#include "platform/menukeys.h"
#include "platform/music.h"
#include "platform/pointer.h"
#include "platform/readinput.h"
#include "platform/settings.h"
#include "platform/setup.h"
#include "platform/signals.h"
#include "render/assets.h"
#include "render/renderer.h"
#include "sim/level.h"
#include "ui/global.h"
#include "ui/levels.h"
#include "ui/menu.h"

namespace {

const char* const kManifest = "data/level.txt";
const char* const kSoundtrack = "data/clouds.it";
const int kMusicChannels = 2;
const long kMusicBufferSamples = 4096;  // about 186 ms at 22050 Hz
const int kMusicRate = 22050;
// Settings steps to music volume.
const float kMusicVolumePerStep = 0.1f;
// How long to sleep while waiting for a key to be released.
const int kKeyWaitMs = 1;
// How long a lost display waits for a tick to finish before the program
// ends without ending the demo being recorded.
const std::chrono::milliseconds kRecorderPatience(1000);

// Outlives main and Allegro's atexit handler, where the display can still
// be found lost.
DemoRecorder recording;

// The display went away (see EndWhenDisplayLost): a demo being recorded
// ends as a quit where the world stands, and proves every tick it holds.
void EndRecordingAfterLoss()
{
    recording.EndFromElsewhere(kRecorderPatience);
}

void closeButton()
{
    closeRequested = true;
}
END_OF_FUNCTION(closeButton)

void WaitForEscapeRelease()
{
    do {
        PollKeys(PadKeys::Play);
        rest(kKeyWaitMs);
    } while (key[KEY_ESC] && !closeRequested);
}

// The window's title says which map is being played, e.g. "The Virus -
// map 3 of 12", and so does the picture for a moment at each start of a map.
void ShowMapInTitle(const Level& level, Cues& cues)
{
    static int shownLoads = -1;
    if (level.mapLoads == shownLoads)
        return;
    shownLoads = level.mapLoads;
    cues.MapStarted(level.MapNumber(), static_cast<int>(level.maps.size()));
    char title[128];
    snprintf(title, sizeof title, "The Virus - map %d of %d", level.MapNumber(), static_cast<int>(level.maps.size()));
    SetGameWindowTitle(title);
}

// The shipped level list names both monster animations, so a map played
// with --map may have chasers and shooters.
const int kShippedMonsterAnims = 2;

// A map given to --map goes through the level maker's checker before any
// window opens: its lines on standard error, and a map with an error is
// refused (2). The checker starts Allegro without a system driver of its
// own, which the game's window could not open after, so it runs in a child.
int CheckMapForPlay(const std::string& path)
{
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "virus: %s: cannot check the map: %s\n", path.c_str(), strerror(errno));
        return 2;
    }
    if (child == 0) {
        std::vector<Problem> problems = CheckMapImage(path, kShippedMonsterAnims);
        for (const Problem& p : problems)
            fprintf(stderr, "%s\n", FormatProblem(p).c_str());
        fflush(stderr);
        _exit(HasErrors(problems) ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    fprintf(stderr, "virus: %s: not played, the map checker found an error\n", path.c_str());
    return 2;
}

// Everything a run plays with: the world, what it is drawn and heard with,
// and where its events go. Torn down in reverse: the sounds and the font
// before the world.
struct Game {
    explicit Game(bool saveProgress) : renderer(assets), events(assets, saveProgress)
    {
        level.events = &events;
        events.cues = &renderer.cues;
        renderer.choices = ReadAccessibility();
        level.mapReader = &SharedMapFiles();
        // Without widescreen the world and the display share the picture,
        // as they always did.
        if (WidescreenInForce()) {
            renderer.worldView = UseWorldView;
            renderer.displayView = UsePictureView;
        }
    }
    Level level;
    Assets assets;
    Renderer renderer;
    GameEvents events;
    // Ticks played, for the result of a map played alone.
    long ticks = 0;
    // False for a map played alone: the pause menu's Restart keeps "Level".
    bool campaign = true;
    // Times every attempt, and keeps the best runs where they count.
    AttemptLog* attempts = nullptr;
    // The row the pause menu's Levels screen chose, which play leaves for.
    int levelsChosen = -1;
    // Brings the Levels screen's progress up to date before the pause menu.
    std::function<void()> beforePause;
};

// Runs until the player quits (false) or wins the game (true); returns
// normally to tear down. The recorder sees every tick and pause (and just
// runs the ticks when idle).
bool PlayLoop(Game& game, AL_DUH_PLAYER* player, DemoRecorder& recorder, FramePacer& pacer, bool pauseWhenLeft,
              PackPlay* packPlay)
{
    Level& level = game.level;
    // Every way out of play gives the pointer back to the desktop.
    struct PointerBack {
        ~PointerBack() { LetPointerGo(); }
    } pointerBack;
    // The maps in the manifest's order; past the last the game is won.
    AttemptLog& attempts = *game.attempts;
    bool won = false;
    // The player's preference, applied to the mouse as each tick's input is made.
    int sensitivity = ReadSetting("Sensitivity");
    FrameDrawer frames(game.renderer, pacer);
    auto tick = [&]() {
        // The tick that won was the last one.
        if (won)
            return;
        PollMusic(player);
        frames.BeforeTick(level);
        const TickInput input = ReadTickInput(sensitivity);
        attempts.BeforeTick(level);
        const TickResult result = recorder.RunTick(level, input, attempts);
        won = result == TickResult::GameWon;
        AttemptTally tally;
        if (attempts.AfterTick(input, level, result, tally))
            game.renderer.cues.ShowTally(TallyLines(tally));
        else if (result == TickResult::Retried)
            game.renderer.cues.ShowTally({});  // the map before is told once
        ++game.ticks;
        game.renderer.cues.Tick();
    };
    // Leaving the window before play started is no reason to pause.
    WindowWasLeft();
    while (!closeRequested) {
        PollKeys(PadKeys::Play);  // the pad's pause button is Escape
        if (ToggleAsked()) {
            ToggleFullscreen();
            pacer.Redraw();
        }
        // Leaving the window pauses the game as Escape does, so nothing
        // happens to a player who is not there.
        bool left = WindowWasLeft() && pauseWhenLeft;
        if (key[KEY_ESC] || left) {
            // The pointer is the desktop's while the menu is up, and
            // where it is left then is no turn.
            LetPointerGo();
            al_pause_duh(player);
            attempts.PauseStarted();
            WaitForEscapeRelease();
            if (game.beforePause)
                game.beforePause();
            int choice = Menu(true, game.campaign && !packPlay);
            if (choice == kMenuLevels) {
                game.levelsChosen = ChosenLevels();
                return false;
            }
            if (choice == 0 || closeRequested)
                return false;
            TakeScreenChoices(pacer, &game.renderer);
            DemoRecorder::Holding hold = recorder.Hold();
            sensitivity = ReadSetting("Sensitivity");
            game.renderer.choices = ReadAccessibility();
            const uint32_t seed = SeedFromClock();
            attempts.PauseEnded(choice, recorder.Active(), seed);
            recorder.PauseEnded(choice, level, seed);
            al_duh_set_volume(player, ReadSetting("music") * kMusicVolumePerStep);
            if (choice == -1 && packPlay)
                packPlay->Restart();
            if (choice == -1 && !level.RestartMap())
                return true;
            hold.unlock();
            logic = 0;
            al_resume_duh(player);
            WindowWasLeft();
            ForgetPointer();
            pacer.Redraw();
        }
        pacer.TicksRan(RunPendingTicks(logic, tick));
        if (won)
            return true;
        ShowMapInTitle(level, game.renderer.cues);
        if (!pacer.ReadyToDraw(logic))
            continue;

        frames.Draw(level);

        if (frame_count < 1) {
            debug << LOG_AT << "Framerate count = " << fps << std::endl;
            debug << LOG_AT << "Heading = " << level.playerAngle << std::endl;
        }
        ++frame_count;
    }
    return false;
}

// The congratulation and a fatal error are shown alike: in a message box,
// with the game torn down behind it and what was recorded kept without an
// end.
void EndWithMessage(DemoRecorder& recorder, Game*& game, AL_DUH_PLAYER*& player, const char* text)
{
    recorder.Abandon();
    delete game;
    game = nullptr;
    al_stop_duh(player);
    player = nullptr;
    ShowFatalMessage(text);
}

// The display the command line asks for, or else the one remembered; one
// the command line asks for is remembered, except by a demo playing back,
// which leaves the settings alone.
DisplayChoice ChosenDisplay(const CommandLine& options, bool remember)
{
    DisplayChoice choice = RememberedDisplay();
    if (options.fullscreen < 0 && options.scale < 0 && options.widescreen < 0)
        return choice;
    if (options.fullscreen >= 0)
        choice.fullscreen = options.fullscreen == 1;
    if (options.widescreen >= 0)
        choice.widescreen = options.widescreen == 1;
    if (options.scale > 0)
        choice.scale = options.scale;
    if (remember)
        RememberDisplay(choice);
    return choice;
}

// The quit signals are the game's from the first code the program runs,
// before the libraries' own start-up code and main: only the dynamic
// loader's work comes earlier.
[[gnu::used, gnu::section(".preinit_array")]] void (*const kEarlyQuitSignals)() = InstallQuitSignals;

}  // namespace

int main(int argc, char** argv)
{
    CommandLine options;
    int status = ParseCommandLine(argc, argv, options, stdout, stderr);
    if (status >= 0)
        return status;
    const bool playback = options.mode == RunMode::PlayDemo || options.mode == RunMode::TimeDemo;
    const bool timed = options.mode == RunMode::TimeDemo;
    const bool oneMap = options.mode == RunMode::PlayMap;
    const bool onePack = options.mode == RunMode::PlayPack;
    if (oneMap && (status = CheckMapForPlay(options.file)) != 0)
        return status;
    // The result names the map (or the pack) as the player did.
    const std::string mapName = options.file;
    FILE* levelStat = OpenLevelStat(options.levelStat);
    if (!options.levelStat.empty() && !levelStat)
        return 2;

    // Where the data are and where the settings and the log go; the log is
    // known even when the data are not found.
    const PlaceClues clues = CluesOfThisProcess();
    Places places;
    const bool found = FindPlaces(clues, places);
    MakePlaceFolders(places);
    OpenLog(places.log);
    if (!places.portable) {
        options.file = FromWorkingDir(options.file, clues.workingDir);
        options.record = FromWorkingDir(options.record, clues.workingDir);
    }
    // A pack given to --levels is looked through before any window opens.
    Pack commandPack;
    if (onePack && (status = CheckPackForPlay(options.file, mapName, found ? places.root : "", commandPack)) != 0)
        return status;
    std::unique_ptr<PackPlay> packPlay;
    bool recorded = false;
    Demo demo;
    DemoRecorder& recorder = recording;
    EndWhenDisplayLost(EndRecordingAfterLoss);
    bool quit = false;
    bool won = false;
    DUH* module = nullptr;
    AL_DUH_PLAYER* player = nullptr;
    Game* game = nullptr;
    try {
        Setup([&] {
            OpenSettings(places.settings.c_str());
            return ChosenDisplay(options, !playback);
        });
        // A signal during start-up: nothing is shown or changed yet.
        if (closeRequested)
            return 0;
        // Paced, a frame shows each tick, and vsync (where the driver
        // offers it) times it to the screen; --timedemo draws as fast as
        // it can all the same.
        FramePacer pacer(!options.noPacing && !timed && PacingWanted());
        ChooseFrames(pacer, timed, options.interpolate, options.frameRate);
        if (!found) {
            std::string text = NoDataText(places);
            debug << LOG_AT << text << std::endl;
            throw FatalError(text);
        }
        // The data's files are named from the data's root, wherever the
        // game was started.
        if (chdir(places.root.c_str()) != 0) {
            debug << LOG_AT << places.root << ": " << strerror(errno) << std::endl;
            throw FatalError("Error opening file");
        }
        if (!places.portable)
            debug << LOG_AT << "Data from " << places.root << ", settings in " << places.settings << std::endl;
        StartControls();
        LOCK_VARIABLE(closeRequested);
        LOCK_FUNCTION(closeButton);
        set_close_button_callback(closeButton);

        // The level packs installed, for the start menu's Levels screen.
        std::vector<Pack> packs;
        if (options.mode == RunMode::Play || options.mode == RunMode::Record)
            packs = FindPacks(places.packFolders);
        OfferLevels(LevelsRows(places.levels, packs));
        MapSource campaign;
        campaign.manifest = kManifest;
        const std::string campaignRecords = RecordFolder(places.records, kCampaignCollection);
        int choice = 1;
        if (playback)
            PrepareDemoPlayback(options.file, demo, timed);
        else if (oneMap || onePack)
            g_english = true;
        else {
            OfferRecords(campaign, campaignRecords);
            quit = (choice = RunStartMenu(kManifest, pacer)) == 0 || closeRequested;
        }
        TakeScreenChoices(pacer, nullptr);
        const Pack* pack = onePack ? &commandPack : ChosenPack(choice, packs);
        // Each turn plays the campaign or a pack; a pack that cannot go on
        // (or is finished) leads back to the Levels screen for another.
        for (;;) {
            std::string notice;
            try {
                packPlay.reset(pack ? new PackPlay(*pack, places.root, onePack ? "" : places.levels) : nullptr);
                game = new Game(!playback && !oneMap);
                game->campaign = !oneMap && !pack;
                game->beforePause = [&places, &packs]() { OfferLevels(LevelsRows(places.levels, packs)); };
                if (packPlay) {
                    PackPlay* counting = packPlay.get();
                    game->events.countFinished = [counting](const Level& l, TickResult how) { counting->Count(l, how); };
                    packPlay->Load(game->assets, game->level);
                } else {
                    LoadGame(kManifest, game->level, SharedMapFiles(), game->assets);
                }
                // The shipped textures and animations, and only the map given.
                if (oneMap)
                    game->level.maps.assign(1, options.file);
                Level* level = &game->level;
                level->random.Seed(static_cast<uint32_t>(time(nullptr)));
                // Quitting at the start menu still built the world first.
                if (quit)
                    break;
                if (!timed) {
                    if (!module)
                        module = dumb_load_it(kSoundtrack);
                    if (!module)
                        throw FatalError("Can't load clouds.it");
                    player = StartMusic(module, kMusicChannels, 0, ReadSetting("Music") * kMusicVolumePerStep,
                                        kMusicBufferSamples, kMusicRate);
                    if (!player)
                        throw FatalError("Can't load dp");
                }
                if (playback) {
                    StartDemoRun(*level, demo);
                } else {
                    // Resume at the map after the ones finished; a saved game
                    // past the last map is won at once.
                    int first = oneMap ? 1 : packPlay ? packPlay->StartMap() : ReadSetting("Level") + 1;
                    won = !level->EnterMap(first);
                    // One attempt is recorded: the first one played.
                    if (!won && !options.record.empty() && !recorded) {
                        // The demo names the data it was played on.
                        recorder.data = packPlay ? packPlay->Data() : oneMap ? MapData(options.file) : DemoData();
                        recorder.Start(options.record, *level);
                        recorded = true;
                    }
                }
                logic = 0;
                if (playback)
                    PlayDemo(*level, game->renderer, demo, options.file, timed, pacer, [player]() { PollMusic(player); });
                else if (!won) {
                    // Best times are kept for the campaign and for a pack
                    // chosen on the Levels screen, which the pause menu's
                    // Records screen then lists; a pack being made
                    // (--levels) and a lone map are timed and tallied all
                    // the same.
                    const bool keep = !oneMap && !onePack;
                    const MapSource source = packPlay ? packPlay->Source() : campaign;
                    const std::string collection = packPlay ? pack->name : kCampaignCollection;
                    if (keep)
                        OfferRecords(source, RecordFolder(places.records, collection));
                    AttemptLog attempts(RecordsSetup(places, source, collection, keep, levelStat));
                    game->attempts = &attempts;
                    won = PlayLoop(*game, player, recorder, pacer, PauseWhenLeft(), packPlay.get());
                    game->attempts = nullptr;
                    if (keep)
                        OfferRecords(campaign, campaignRecords);
                }
                // The pause menu's Levels screen chose what to play next.
                if (!won && game->levelsChosen >= 0) {
                    recorder.Quit(game->level);
                    notice.clear();
                } else if (!won || !pack || onePack) {
                    break;
                } else {
                    notice = "Level pack " + pack->name + ": all " + std::to_string(pack->maps) + " maps finished.";
                }
            } catch (const GameError& error) {
                // Only a pack's own trouble leads back; --levels has no
                // Levels screen to go back to.
                if (error.severity != Severity::Drop || onePack)
                    throw;
                debug << LOG_AT << error.text << std::endl;
                notice = error.text;
            }
            recorder.Abandon();
            delete game;
            game = nullptr;
            al_stop_duh(player);
            player = nullptr;
            won = false;
            // Out of play the Records screen is the campaign's again.
            OfferRecords(campaign, campaignRecords);
            OfferLevels(LevelsRows(places.levels, packs));
            if (notice.empty())
                choice = kMenuLevels;
            else if ((choice = WatchChosenRuns(LevelsMenu(notice), kManifest, pacer)) == 0 || closeRequested)
                break;
            TakeScreenChoices(pacer, nullptr);
            pack = ChosenPack(choice, packs);
        }
        if (won && (oneMap || onePack)) {
            printf("%s: %s after %ld ticks (%.2f s)\n", onePack ? commandPack.name.c_str() : mapName.c_str(),
                   onePack ? "last portal reached" : "portal reached", game->ticks, game->ticks * kTickMs / 1000.0);
            delete game;
            game = nullptr;
        } else if (won) {
            WinGame();
            EndWithMessage(recorder, game, player, kCongratulation);
        } else if (game) {
            recorder.Quit(game->level);
            delete game;
            game = nullptr;
        }
    } catch (...) {
        // The game's own errors carry their text; anything else (memory
        // ran out, a library threw) gets a plain text the same way.
        char room[512];
        EndWithMessage(recorder, game, player, FatalErrorText(room, sizeof room));
    }
    al_stop_duh(player);
    if (module)
        unload_duh(module);
    return 0;
}
END_OF_MAIN()
