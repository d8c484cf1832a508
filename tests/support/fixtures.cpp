/*
 * Gives tests throwaway folders, text files, maps drawn as rows of characters, and settings kept
 * away from the player's own. The same map rows can go two ways: painted into a bitmap and listed
 * in a manifest for the game's loader, or turned straight into tiles and objects without any file.
 * Files live in a temporary folder that disappears with its owner, so paths handed out are good
 * only while that object exists.
 */
#include "fixtures.h"

#include <allegro.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/settings.h"
#include "sim/level.h"

// An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, hence the writable,
// null-terminated copy, and path_ is taken from it only afterwards.
TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/virus-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::string command = "rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) {
        // Nothing to do: a leftover folder in /tmp is harmless.
    }
}

std::string TempDir::file(const std::string& name) const
{
    return path_ + "/" + name;
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as empty text, not as an error; callers can poll for a file
// to appear this way.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Keep the characters in step with FillLevel. 'w' has a colour here, but FillLevel treats it as
// plain floor.
void MapColour(char c, int& r, int& g, int& b)
{
    struct Entry {
        char c;
        int r, g, b;
    };
    static const Entry legend[] = {
        {'#', 0, 0, 0},       {'%', 128, 128, 0}, {'@', 255, 0, 255}, {'M', 255, 0, 0},
        {'S', 128, 0, 128},   {'P', 0, 0, 255},   {'v', 0, 255, 0},   {'c', 0, 255, 255},
        {'u', 255, 255, 0},   {'w', 255, 255, 255},
    };
    for (const Entry& e : legend) {
        if (e.c == c) {
            r = e.r;
            g = e.g;
            b = e.b;
            return;
        }
    }
    // Plain floor: a grey that is not in the legend.
    r = g = b = 200;
}

// The first row sets the width, so no later row may be shorter.
void WriteMapImage(const std::string& path, const std::vector<std::string>& rows)
{
    int h = static_cast<int>(rows.size());
    int w = h ? static_cast<int>(rows[0].size()) : 0;
    BITMAP* bmp = create_bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            MapColour(rows[y][x], r, g, b);
            putpixel(bmp, x, y, makecol(r, g, b));
        }
    }
    save_bitmap(path.c_str(), bmp, nullptr);
    destroy_bitmap(bmp);
}

// Replaces tiles, objects and the exit flag, but the player stays put if the rows hold no '@'.
// Objects are added row by row, left to right, which fixes their order in the list.
void FillLevel(Level& level, const std::vector<std::string>& rows)
{
    level.hasExit = false;
    level.objects.clear();
    level.height = static_cast<int>(rows.size());
    level.width = level.height ? static_cast<int>(rows[0].size()) : 0;
    level.tiles.assign(level.width * level.height, Tile());
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            Tile& tile = level.tiles[level.toData(x, y)];
            Object o;
            // Positions are tile centres: column 2, row 1 gives (2.5, 1.5).
            o.x = x + 0.5f;
            o.y = y + 0.5f;
            switch (rows[y][x]) {
            case '#': tile.type = TILE_WALL; break;
            case '%': tile.type = TILE_WEAK_WALL; break;
            case '@': level.playerX = o.x; level.playerY = o.y; break;
            case 'v': tile.infected = true; break;
            case 'M': o.kind = KIND_MONSTER; level.objects.push_back(o); break;
            case 'S':
                o.kind = KIND_MONSTER;
                o.variant = 1;
                o.hits = 4;
                level.objects.push_back(o);
                break;
            case 'P':
                o.kind = KIND_PORTAL;
                level.objects.push_back(o);
                level.hasExit = true;
                break;
            case 'c': o.kind = KIND_PILL; level.objects.push_back(o); break;
            case 'u': o.kind = KIND_POWERUP; level.objects.push_back(o); break;
            default: break;
            }
        }
    }
}

// Only the animation texts and the maps are written; the other bitmaps are just names in the
// manifest. Entries are positional, with the maps last, numbered from map1.bmp.
std::string WriteHeadlessManifest(const TempDir& dir, const std::vector<std::vector<std::string>>& maps)
{
    const char* const anims[] = {"chaser.txt", "shooter.txt", "portal.txt", "pill.txt", "power.txt"};
    for (const char* name : anims)
        WriteTextFile(dir.file(name), "7 2 a.bmp b.bmp\n");
    std::string manifest = "floor.bmp wall.bmp 2 " + dir.file("chaser.txt") + " " + dir.file("shooter.txt") +
                           " burst.bmp " + dir.file("portal.txt") + " virus.bmp " + dir.file("pill.txt") + " " +
                           dir.file("power.txt") + " weak.bmp shot.bmp";
    for (size_t i = 0; i < maps.size(); ++i) {
        std::string name = dir.file("map" + std::to_string(i + 1) + ".bmp");
        WriteMapImage(name, maps[i]);
        manifest += " " + name;
    }
    WriteTextFile(dir.file("level.txt"), manifest + "\n");
    return dir.file("level.txt");
}

// file_ is built from dir_, so dir_ must be declared first in the class.
ScopedSettings::ScopedSettings() : file_(dir_.file("virus.cfg"))
{
    OpenSettings(file_.c_str());
}

ScopedSettings::ScopedSettings(const std::string& text) : file_(dir_.file("virus.cfg"))
{
    // Written before opening, so that the settings start from this text.
    WriteTextFile(file_, text);
    OpenSettings(file_.c_str());
}

// Reads the same path again, to show what a save or an outside edit left in the file.
void ScopedSettings::Reopen()
{
    OpenSettings(file_.c_str());
}

ScopedSettings::~ScopedSettings()
{
    // Runs before the members are destroyed, so the settings are in memory by the time dir_
    // deletes the folder and later writes do not go to a vanished path.
    UseSettingsText("");
}
