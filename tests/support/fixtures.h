// Fixtures shared by the tests: temporary folders, text files, maps drawn
// from text rows, and a settings file of the test's own.
#pragma once

#include <string>
#include <vector>

class Level;

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Map rows, one character per tile:
//   '#' wall          '%' breakable wall   '.' floor
//   '@' player start  'M' chaser           'S' shooter
//   'P' portal        'v' infected floor   'c' pill
//   'u' power-up      'w' white (not in the legend: plain floor)
// Returns the legend colour of a map character as (r, g, b).
void MapColour(char c, int& r, int& g, int& b);

// Saves the rows as an image with Allegro's save_bitmap; the format follows
// the extension (.bmp, .pcx, .tga). Uses the colour depth in force.
void WriteMapImage(const std::string& path, const std::vector<std::string>& rows);

// Builds the level's grid and objects from the rows directly, the way the
// map loader lays them out (objects in row-major order), without an image.
void FillLevel(Level& level, const std::vector<std::string>& rows);

// Writes what LoadHeadless reads into `dir`: two-frame animations (a
// chaser and a shooter, the portal, the pill, the power-up) and the maps as
// images map1.bmp, map2.bmp, ...; returns the manifest's path. Texture
// names are listed but not written: nothing headless loads them.
std::string WriteHeadlessManifest(const TempDir& dir, const std::vector<std::vector<std::string>>& maps);

// Points Allegro's settings at a file in a temporary folder for the life of
// the object, so tests never touch a player's virus.cfg. Given a text, the
// file holds it before it is read.
class ScopedSettings {
public:
    ScopedSettings();
    explicit ScopedSettings(const std::string& text);
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    const std::string& path() const { return file_; }
    // Reads the file again, as the game's next start would.
    void Reopen();

private:
    TempDir dir_;
    std::string file_;
};
