// The settings file read as the game reads it, then through the game's
// settings functions. Then the game saves a key in each of its sections,
// and the saved file, read again as the game reads it, must give every key
// saved in its own section and every other key the value it had.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

#include "platform/settings.h"
#include "support.h"

namespace {

struct Entry {
    std::string section;  // "[name]", or empty before any section
    std::string key;
    std::string value;
};

// What the game saves: a level at a portal, a key on the Controls screen,
// the window on Alt+Enter.
const Entry kSaved[] = {
    {"[config]", "Level", "7"},
    {"[controls]", "forward", "Q"},
    {"[display]", "Fullscreen", "1"},
};

const char* SectionArgument(const std::string& section)
{
    return section.empty() ? nullptr : section.c_str();
}

void Collect(std::vector<Entry>& out, const char* section)
{
    const char** names = nullptr;
    int count = list_config_entries(section, &names);
    for (int i = 0; i < count; ++i) {
        // Allegro finds a key whose name starts with '[' wherever it first
        // comes in the file, whatever the section asked for: such a key has
        // no section to keep.
        if (names[i][0] == '[')
            continue;
        const char* value = get_config_string(section, names[i], nullptr);
        if (value)
            out.push_back({section ? section : "", names[i], value});
    }
    free_config_entries(&names);
}

// Every key and its value as Allegro's reader gives them for `bytes`, read
// the way OpenSettings reads a file.
std::vector<Entry> ReadAll(const std::string& bytes)
{
    std::string text = SafeSettingsText(bytes);
    set_config_data(text.data(), static_cast<int>(text.size()));
    std::vector<Entry> out;
    Collect(out, nullptr);
    const char** sections = nullptr;
    int count = list_config_sections(&sections);
    for (int i = 0; i < count; ++i)
        Collect(out, sections[i]);
    free_config_entries(&sections);
    return out;
}

bool IsSaved(const Entry& entry)
{
    for (const Entry& saved : kSaved)
        if (strcasecmp(entry.section.c_str(), saved.section.c_str()) == 0 &&
            strcasecmp(entry.key.c_str(), saved.key.c_str()) == 0)
            return true;
    return false;
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAllegro();
    const std::string path = InputFile(data, size, "virus.cfg");
    std::vector<Entry> expected;
    for (const Entry& entry : ReadAll(std::string(reinterpret_cast<const char*>(data), size)))
        if (!IsSaved(entry))
            expected.push_back(entry);
    for (const Entry& saved : kSaved)
        expected.push_back(saved);

    OpenSettings(path.c_str());
    // Unsigned: a stored value may be as large as an int holds.
    unsigned sum = 0;
    for (const char* key : {"Level", "Music", "Sound", "Sensitivity", "sound"})
        sum += static_cast<unsigned>(ReadSetting(key)) + static_cast<unsigned>(ReadStoredSetting(key));
    sum += static_cast<unsigned>(EffectVolume());
    Keep(sum);

    WriteSetting("Level", 7);
    set_config_string("controls", "forward", "Q");
    set_config_int("display", "Fullscreen", 1);
    if (!SaveSettings())
        abort();

    const std::string saved = FileText(path);
    ReadAll(saved);
    for (const Entry& entry : expected) {
        const char* value = get_config_string(SectionArgument(entry.section), entry.key.c_str(), nullptr);
        if (!value || entry.value != value) {
            fprintf(stderr, "%s %s: %s read back as %s from:\n%s\n", entry.section.c_str(), entry.key.c_str(),
                    entry.value.c_str(), value ? value : "nothing", saved.c_str());
            abort();
        }
    }
    return 0;
}
