// Writes the fuzz targets' seed corpora from the game's shipped data, kept
// small so the fuzzers run fast:
//
//   make_seeds DATA_DIR CORPUS_DIR
//
// font:     the shipped font cut down to three glyphs, at every depth
//           Allegro reads (and mono), and packed;
// map:      the shipped maps, and one as PCX and TGA at 8 and 24/32 bits;
// texture:  a corner of a shipped texture in each format;
// anim, manifest: the shipped files; settings: a file as the game writes it
// and one as a person might, every section in it;
// demo: a short finished run over the shipped maps, with an event, in the
// first version of the format and in the current one.
// Image inputs start with a byte that picks the extension (fuzz/image.h).
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "sim/manifest.h"

namespace {

std::string dataDir, corpusDir;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    std::string dir = corpusDir + "/" + target;
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

void Be16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void Be32(std::string& out, unsigned long v)
{
    Be16(out, static_cast<unsigned>(v >> 16));
    Be16(out, static_cast<unsigned>(v & 0xFFFF));
}

std::string Datafile(const std::string& font)
{
    std::string out;
    Be32(out, F_NOPACK_MAGIC);
    Be32(out, DAT_MAGIC);
    Be32(out, 1);
    Be32(out, DAT_FONT);
    Be32(out, font.size());
    Be32(out, font.size());
    return out + font;
}

struct Glyph {
    int w, h;
    std::vector<int> grey;  // one level per pixel
};

// The narrowest glyphs of the shipped font (one 24- or 32-bit range).
std::vector<Glyph> ShippedGlyphs(size_t keep)
{
    const std::string f = Read(dataDir + "/font.dat");
    auto byte = [&](size_t at) { return static_cast<unsigned char>(f.at(at)); };
    auto word = [&](size_t at) { return byte(at) << 8 | byte(at + 1); };
    size_t at = 24 + 13;
    std::vector<Glyph> all;
    for (int c = 32; c <= 126; ++c) {
        Glyph g{word(at), word(at + 2), {}};
        at += 4;
        for (int i = 0; i < g.w * g.h; ++i, at += 3)
            g.grey.push_back(byte(at));
        all.push_back(g);
    }
    std::vector<Glyph> narrow;
    for (int w = 1; narrow.size() < keep; ++w)
        for (const Glyph& g : all)
            if (g.w == w && narrow.size() < keep)
                narrow.push_back(g);
    return narrow;
}

std::string FontObject(const std::vector<Glyph>& glyphs, int depth)
{
    std::string out;
    Be16(out, 0);
    Be16(out, 1);
    out.push_back(static_cast<char>(depth));
    Be32(out, 65);
    Be32(out, 65 + glyphs.size() - 1);
    for (const Glyph& g : glyphs) {
        Be16(out, g.w);
        Be16(out, g.h);
        for (int y = 0; y < g.h; ++y) {
            unsigned bits = 0;
            for (int x = 0; x < g.w; ++x) {
                int v = g.grey[y * g.w + x];
                if (depth == 1) {
                    bits |= (v > 127 ? 0x80u : 0) >> (x % 8);
                    if (x % 8 == 7 || x == g.w - 1) {
                        out.push_back(static_cast<char>(bits));
                        bits = 0;
                    }
                } else if (depth == 8) {
                    out.push_back(static_cast<char>(v));
                } else if (depth == 15 || depth == 16) {
                    unsigned word = (v >> 3) << 11 | (v >> 2) << 5 | (v >> 3);
                    out.push_back(static_cast<char>(word & 0xFF));
                    out.push_back(static_cast<char>(word >> 8));
                } else {
                    out.append(3, static_cast<char>(v));
                }
            }
        }
    }
    return out;
}

// The image in a file of the given extension, prefixed with its selector.
void WriteImage(const std::string& target, const std::string& name, BITMAP* image, int selector,
                const char* extension, RGB* palette)
{
    std::string path = corpusDir + "/" + target + "/tmp." + extension;
    save_bitmap(path.c_str(), image, palette);
    std::string bytes = Read(path);
    std::remove(path.c_str());
    Write(target, name, std::string(1, static_cast<char>(selector)) + bytes);
}

void ImageSeeds(const std::string& target, BITMAP* image)
{
    static const char* const kExtensions[] = {"bmp", "pcx", "tga"};
    BITMAP* indexed = create_bitmap_ex(8, image->w, image->h);
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x)
            putpixel(indexed, x, y, getpixel(image, x, y) == makecol(0, 0, 0) ? 0 : 1 + (x + y) % 15);
    for (int i = 0; i < 3; ++i) {
        WriteImage(target, std::string("truecolour.") + kExtensions[i], image, i, kExtensions[i], nullptr);
        WriteImage(target, std::string("indexed.") + kExtensions[i], indexed, i, kExtensions[i], default_palette);
    }
    destroy_bitmap(indexed);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds DATA_DIR CORPUS_DIR\n");
        return 2;
    }
    dataDir = argv[1];
    corpusDir = argv[2];
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);

    const std::vector<Glyph> glyphs = ShippedGlyphs(3);
    for (int depth : {1, 8, 15, 16, 24, 32})
        Write("font", "depth" + std::to_string(depth) + ".dat", Datafile(FontObject(glyphs, depth)));
    const std::string packedPath = corpusDir + "/font/packed.dat";
    const std::string object = FontObject(glyphs, 32);
    PACKFILE* f = pack_fopen(packedPath.c_str(), F_WRITE_PACKED);
    pack_mputl(DAT_MAGIC, f);
    pack_mputl(1, f);
    pack_mputl(DAT_FONT, f);
    PACKFILE* chunk = pack_fopen_chunk(f, TRUE);
    pack_fwrite(object.data(), static_cast<long>(object.size()), chunk);
    pack_fclose(pack_fclose_chunk(chunk));

    for (int i = 1; i <= 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "map%02d.bmp", i);
        Write("map", name, std::string(1, '\0') + Read(dataDir + "/" + name));
    }
    BITMAP* map = load_bitmap((dataDir + "/map01.bmp").c_str(), nullptr);
    ImageSeeds("map", map);
    destroy_bitmap(map);

    BITMAP* texture = load_bitmap((dataDir + "/pill0.bmp").c_str(), nullptr);
    BITMAP* corner = create_bitmap(12, 10);
    blit(texture, corner, 20, 20, 0, 0, corner->w, corner->h);
    ImageSeeds("texture", corner);
    destroy_bitmap(corner);
    destroy_bitmap(texture);

    for (const char* name : {"chaser.txt", "shooter.txt", "portal.txt", "pill.txt", "power.txt"})
        Write("anim", name, Read(dataDir + "/" + name));
    Write("manifest", "level.txt", Read(dataDir + "/level.txt"));
    Write("settings", "virus.cfg", "[config]\nLevel = 3\nMusic = 7\nSound = 10\nSensitivity = 5\n");
    Write("settings", "by-hand.cfg",
          "# mine\r\n[Config]\r\nmusic = 3\r\n[display]\r\nScale = 2\r\n[controls]\r\nforward = W UP\r\n"
          "[config]\r\nlevel = 1");

    Demo demo;
    demo.seed = 12345;
    demo.sensitivity = 5;
    std::istringstream manifest(Read(dataDir + "/level.txt"));
    for (const std::string& map : ReadManifest(manifest).maps)
        demo.maps.push_back(map);
    DemoRun walk;
    walk.input.actions = ACTION_FORWARD;
    walk.frameBefore = true;
    walk.count = 30;
    DemoRun turn;
    turn.input.turn = MouseTurn(5, -2);  // the header's sensitivity
    turn.count = 5;
    demo.runs = {walk, turn, walk};
    demo.tickCount = 65;
    DemoEvent options;
    options.tick = 35;
    options.kind = DEMO_EVENT_SENSITIVITY;
    options.value = 7;
    demo.events = {options};
    demo.finished = true;
    demo.outcome = DEMO_QUIT;
    // The first version: the end digest only.
    demo.version = kDemoFirstVersion;
    demo.end.digest = 0x0123456789ABCDEFull;
    Write("demo", "first.demo", EncodeDemo(demo));
    // The current one: a checkpoint after tick 35 and the end in parts; the
    // turns carry the sensitivity, which has no event of its own.
    demo.version = kDemoVersion;
    demo.sensitivity = 0;
    demo.events[0].kind = DEMO_EVENT_CONTINUE;
    DemoCheckpoint checkpoint;
    checkpoint.tick = kDemoCheckpointTicks;
    checkpoint.print.digest = 0xFEDCBA9876543210ull;
    for (int part = 0; part < kDigestParts; ++part) {
        checkpoint.print.parts[part] = 0x01010101u * (part + 1);
        demo.end.parts[part] = 0x10101010u * (part + 1);
    }
    demo.checkpoints = {checkpoint};
    Write("demo", "run.demo", EncodeDemo(demo));
    return 0;
}
