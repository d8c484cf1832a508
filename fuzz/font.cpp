// The menu font's path: the check, and for a file it lets through,
// Allegro's datafile reader and a line of text drawn with the font.
#include <allegro.h>

#include "support.h"
#include "ui/fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAllegro();
    const std::string path = InputFile(data, size, "font.dat");
    if (CheckFontFile(path.c_str()) != FontFileState::Whole)
        return 0;
    DATAFILE* font = load_datafile(path.c_str());
    if (!font)
        abort();  // the check promised a loadable file
    if (font[0].type == DAT_FONT) {
        BITMAP* canvas = create_bitmap(64, 16);
        textout_ex(canvas, static_cast<FONT*>(font[0].dat), "Play Aa~", 0, 0, -1, -1);
        destroy_bitmap(canvas);
    }
    unload_datafile(font);
    return 0;
}
