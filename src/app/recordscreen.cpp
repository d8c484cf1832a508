/*
 * Builds the rows of the records list and plays chosen best runs between visits to the menu.
 * OfferRecords registers ListRecords as the callback that supplies rows and demo paths.
 * WatchChosenRuns then loops: a menu choice of kMenuWatch plays the run from ChosenBestRun and
 * reopens the menu, and another choice or a close request ends the loop. Load errors are logged
 * and do not leave these functions as GameError.
 */
#include "app/recordscreen.h"

#include <allegro.h>

#include "app/attempts.h"
#include "app/demoplay.h"
#include "app/records.h"
#include "base/debug.h"
#include "base/error.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "platform/loop.h"
#include "platform/mapfiles.h"
#include "platform/menukeys.h"
#include "platform/pad.h"
#include "render/assets.h"
#include "render/renderer.h"
#include "sim/attempttime.h"
#include "sim/headless.h"
#include "sim/level.h"
#include "ui/menu.h"

namespace {

RecordsList ListRecords(const MapSource& source, const std::string& folder)
{
    RecordsList list;
    Level maps;
    std::vector<std::string> contents;
    try {
        LoadHeadless(maps, source.manifest.c_str(), source.Reader(), source.resolve);
        // One digest per map, in the manifest's order, which the loop below relies on when it
        // indexes by number - 1.
        for (const std::string& map : maps.maps)
            contents.push_back(MapContentsDigest(source.FileOf(map)));
    } catch (const GameError& error) {
        debug << LOG_AT << "No records to list: " << error.text << std::endl;
        return list;
    }
    std::vector<std::string> problems;
    const std::map<std::string, long> pars = ReadParTimes(ParFileOf(source.manifest), problems);
    int number = 0;
    for (const std::string& map : maps.maps) {
        ++number;
        std::string row = std::to_string(number) + ":";
        MapRecord record;
        std::string why;
        const bool has = ReadRecord(folder, map, contents[number - 1], record, why);
        row += has ? " " + TimeText(record.ticks) : " no best";
        auto par = pars.find(map);
        if (par != pars.end())
            row += " par " + SecondsText(par->second);
        if (has)
            row += " " + record.date;
        list.rows.push_back(row);
        // Rows and demos stay parallel, so a map without a valid record still gets an entry, an
        // empty path.
        list.demos.push_back(has ? folder + "/" + record.demo : "");
    }
    return list;
}

void WaitForEscapeRelease()
{
    // Polls at least once, so the test sees fresh key states. Without the wait, an Escape still
    // held from stopping the run could act on the menu that follows. A close request ends it too.
    do {
        PollKeys(PadKeys::Menus);
        rest(1);
    } while (key[KEY_ESC] && !closeRequested);
}

// The run plays as --playdemo plays it, with the player's settings left as
// they are: a best run's demo carries the turns as they were asked for.
void WatchBestRun(const std::string& manifest, const std::string& path, FramePacer& pacer)
{
    Demo demo;
    std::string error;
    if (!ReadDemoFile(path, demo, error)) {
        debug << LOG_AT << "Best run " << path << " not played: " << error << std::endl;
        return;
    }
    try {
        Assets assets;
        Renderer renderer(assets);
        renderer.choices = ReadAccessibility();
        Level level;
        LoadGame(manifest.c_str(), level, SharedMapFiles(), assets);
        StartDemoRun(level, demo);
        PlayDemo(level, renderer, demo, path, false, pacer, [] {});
    } catch (const GameError& e) {
        debug << LOG_AT << "Best run " << path << " not played: " << e.text << std::endl;
    }
    WaitForEscapeRelease();
}

}  // namespace

void OfferRecords(const MapSource& source, const std::string& folder)
{
    // Captures copies, so the callback stays valid after the caller's `source` and `folder` are
    // gone.
    SetRecordsList([source, folder] { return ListRecords(source, folder); });
}

int RunStartMenu(const std::string& manifest, FramePacer& pacer)
{
    return WatchChosenRuns(Menu(false, true, true), manifest, pacer);
}

int WatchChosenRuns(int choice, const std::string& manifest, FramePacer& pacer)
{
    for (;;) {
        // Checked before `choice` is looked at, so a close request wins over whatever the menu
        // returned; the check after the run keeps the menu from opening again.
        if (closeRequested)
            return 0;
        if (choice != kMenuWatch)
            return choice;
        WatchBestRun(manifest, ChosenBestRun(), pacer);
        if (closeRequested)
            return 0;
        choice = Menu(false, true, false);
    }
}
