// The integer settings of "virus.cfg", section "config". Key lookup
// ignores case, so "Music" and "music" are one setting.
//
// The settings live in Allegro's config, but Allegro never writes the file:
// it rewrites a file in place, and a crash or a power cut during that write
// leaves it empty. Every save goes through SaveSettings instead, which
// replaces the file as a whole.
#pragma once

#include <string>

// Reads the settings file at `path` (a missing or unreadable file gives
// no settings) and saves to it from now on.
void OpenSettings(const char* path);

// Settings from `text` with no file behind them: saving does nothing.
void UseSettingsText(const std::string& text);

// Allegro's config reader is not safe on bytes outside ASCII: it spins
// for ever on some (the 6-byte UTF-8 form of a code point above 2^30),
// reads past the end of a sequence cut off by the end of the data, and
// writes past its line buffer on lines of well-formed multi-byte
// characters (128 two-byte ones in a row). The settings are numbers and
// names, so every byte from 0x80 up becomes '?' before Allegro sees it.
std::string SafeSettingsText(const std::string& bytes);

// The new contents go to "<path>.tmp" beside the file and are on the disk
// before the rename, so whoever reads the file, after any crash, finds the
// old contents or the new, never a part. Returns 0 or the errno.
int ReplaceFile(const std::string& path, const std::string& text);

// The folder holding `path`: "." for a bare name, "/" for one at the top.
std::string FolderOf(const std::string& path);

// A setting as the game uses it: "Level" 0 or more and below INT_MAX, so
// that counting one more level cannot overflow; "Music", "Sound" and
// "Sensitivity" within the sliders' 0 to 10. Missing or non-numeric: 0.
int ReadSetting(const char* key);

// A setting as stored, only limited to what an int holds; the options
// sliders show this, so an edited 15 reads 15 until it is changed.
int ReadStoredSetting(const char* key);

// Stores a setting and puts it on disk at once, so progress and options
// survive the process being killed right after.
void WriteSetting(const char* key, int value);

// Every section and entry of the settings as they go into the file.
std::string SettingsText();

// Replaces the settings file with SettingsText(): a temporary file in the
// same folder, flushed to the disk, renamed over the old one. False when
// it could not be written; the first failure of a run is reported once, in
// debug.txt and on standard error, and the game plays on.
bool SaveSettings();

// Effect volume for play_sample from the "sound" setting (0 to 10).
int EffectVolume();

// How the picture and the sound tell the player what happens, for players
// who cannot take full-screen flashes, tell red from green or hear the
// effects. Section "accessibility"; none of it changes the world.
enum class Flashes { Full = 0, Reduced = 1, Off = 2 };
struct Accessibility {
    Flashes flashes = Flashes::Full;
    // Orange for harm and blue for help instead of red and green.
    bool apartColours = false;
    // A line of text at the picture's bottom for each sound and event.
    bool captions = false;
    // The main menu's title keeps one word.
    bool fixedTitle = false;

    bool operator==(const Accessibility& o) const
    {
        return flashes == o.flashes && apartColours == o.apartColours && captions == o.captions &&
               fixedTitle == o.fixedTitle;
    }
};

// The choices as stored; a missing key or a value out of its range is
// the default, so a hand-edited file never shows anything new.
Accessibility ReadAccessibility();
// Stores every choice and puts them on disk at once.
void WriteAccessibility(const Accessibility& choices);
