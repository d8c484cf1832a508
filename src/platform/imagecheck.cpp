#include "platform/imagecheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace {

// Larger than any image within the side limits, with room for the worst
// run-length coding: anything bigger is not read into memory at all.
const std::streamoff kMaxFileBytes = 128L * 1024 * 1024;
const int kPaletteSize = 256;

using Bytes = std::vector<uint8_t>;

unsigned Le16(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8;
}

uint32_t Le32(const Bytes& b, size_t at)
{
    return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

bool SideOk(int64_t side, int maxSide)
{
    return side >= 1 && side <= maxSide;
}

std::string TooLarge(int64_t w, int64_t h, int maxSide)
{
    return "size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 to " +
           std::to_string(maxSide) + " on a side";
}

// The extension as load_bitmap finds it: after the last dot of the name.
std::string Extension(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Reads bytes one after another the way Allegro's packfile readers do; a
// read past the end sets `short_`.
class Reader {
public:
    Reader(const Bytes& bytes, size_t at) : b_(bytes), at_(at) {}
    int Byte()
    {
        if (at_ >= b_.size()) {
            short_ = true;
            return 0;
        }
        return b_[at_++];
    }
    uint32_t Value(int bytes)  // little-endian
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    bool Short() const { return short_; }
    size_t At() const { return at_; }

private:
    const Bytes& b_;
    size_t at_;
    bool short_ = false;
};

// ---------------------------------------------------------------- BMP

const uint32_t kBmpRgb = 0;
const uint32_t kBmpRle8 = 1;
const uint32_t kBmpRle4 = 2;
const uint32_t kBmpBitfields = 3;
const uint32_t kWindowsHeader = 40;
const uint32_t kOs2Header = 12;
const size_t kFileHeader = 14;

// How many palette entries Allegro's BMP reader takes from `bytes` bytes:
// three bytes each, and a fourth in Windows files when there is room.
int BmpPaletteEntries(int64_t bytes, bool windows)
{
    int64_t i = 0;
    int entries = 0;
    while (i + 3 <= bytes && entries < kPaletteSize) {
        i += 3;
        if (windows && i < bytes)
            ++i;
        ++entries;
    }
    return entries;
}

std::string CheckBmp(const Bytes& b, int maxSide)
{
    if (b.size() < kFileHeader + 4 || b[0] != 'B' || b[1] != 'M')
        return "not a BMP file";
    const int64_t offBits = Le32(b, 10);
    const uint32_t headerSize = Le32(b, 14);
    const bool windows = headerSize == kWindowsHeader;
    if (!windows && headerSize != kOs2Header)
        return "BMP header of " + std::to_string(headerSize) + " bytes is not read (only 40 or 12)";
    const size_t headerEnd = kFileHeader + headerSize;
    if (b.size() < headerEnd)
        return "BMP header cut short";
    int64_t w, h;
    unsigned bits;
    uint32_t compression = kBmpRgb;
    if (windows) {
        w = static_cast<int32_t>(Le32(b, 18));
        h = static_cast<int32_t>(Le32(b, 22));
        bits = Le16(b, 28);
        compression = Le32(b, 30);
    } else {
        w = Le16(b, 18);
        h = Le16(b, 20);
        bits = Le16(b, 24);
    }
    // A negative height would mean rows top down, which this loader does
    // not take: it hands the negative size on.
    if (!SideOk(w, maxSide) || !SideOk(h, maxSide))
        return TooLarge(w, h, maxSide);

    if (compression == kBmpRle8 || compression == kBmpRle4)
        return "run-length compressed BMP files are not read: save it uncompressed";
    size_t pixels;
    int64_t bytesPerRow;
    int entries = 0;
    if (compression == kBmpBitfields) {
        // Three masks after the header say the layout; Allegro knows three.
        if (b.size() < headerEnd + 12)
            return "BMP bit masks cut short";
        const uint32_t red = Le32(b, headerEnd), blue = Le32(b, headerEnd + 8);
        int bytesPerPixel;
        if (blue == 0x1F && (red == 0x7C00 || red == 0xF800) && bits == 16)
            bytesPerPixel = 2;
        else if (blue == 0xFF && red == 0xFF0000 && bits == 32)
            bytesPerPixel = 4;
        else
            return "BMP bit fields of this layout are not read";
        pixels = headerEnd + 12;
        bytesPerRow = (w * bytesPerPixel + 3) / 4 * 4;
    } else if (compression == kBmpRgb) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return "BMP of " + std::to_string(bits) + " bits per pixel is not read";
        // The reader takes everything up to the pixel offset as palette
        // and then reads the pixels right after it.
        const int64_t paletteBytes = offBits - static_cast<int64_t>(headerEnd);
        pixels = headerEnd + static_cast<size_t>(std::max<int64_t>(paletteBytes, 0));
        entries = BmpPaletteEntries(paletteBytes, windows);
        bytesPerRow = (w * bits + 31) / 32 * 4;
    } else {
        return "BMP compression " + std::to_string(compression) + " is not read";
    }
    if (pixels > b.size() || static_cast<int64_t>(b.size() - pixels) < bytesPerRow * h)
        return "BMP pixel data cut short";

    // Indices past the palette would pick colours the file never gave.
    if (compression == kBmpRgb && bits <= 8) {
        for (int64_t y = 0; y < h; ++y) {
            const uint8_t* row = &b[pixels + static_cast<size_t>(y * bytesPerRow)];
            for (int64_t x = 0; x < w; ++x) {
                int index = bits == 8 ? row[x]
                            : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                        : (row[x / 8] >> (7 - x % 8)) & 1;
                if (index >= entries)
                    return "BMP pixel uses colour " + std::to_string(index) + " of a palette of " +
                           std::to_string(entries);
            }
        }
    }
    return "";
}

// ---------------------------------------------------------------- PCX

const size_t kPcxHeader = 128;
const int kPcxPaletteMarker = 12;

std::string CheckPcx(const Bytes& b, int maxSide)
{
    if (b.size() < kPcxHeader || b[0] != 10)
        return "not a PCX file";
    if (b[3] != 8)
        return "PCX of " + std::to_string(b[3]) + " bits per plane is not read (only 8)";
    const int64_t w = static_cast<int64_t>(Le16(b, 8)) - Le16(b, 4) + 1;
    const int64_t h = static_cast<int64_t>(Le16(b, 10)) - Le16(b, 6) + 1;
    if (!SideOk(w, maxSide) || !SideOk(h, maxSide))
        return TooLarge(w, h, maxSide);
    const int planes = b[65];
    if (planes != 1 && planes != 3)
        return "PCX of " + std::to_string(planes) + " planes is not read (only 1 or 3)";
    const int64_t bytesPerLine = Le16(b, 66);
    if (bytesPerLine < w)
        return "PCX lines of " + std::to_string(bytesPerLine) + " bytes are shorter than the width";

    // Each line is decoded until it has bytesPerLine bytes for each plane;
    // a run that goes beyond is cut at the end of the line.
    Reader in(b, kPcxHeader);
    for (int64_t y = 0; y < h; ++y) {
        int64_t x = 0;
        while (x < bytesPerLine * planes) {
            int ch = in.Byte();
            int count = 1;
            if ((ch & 0xC0) == 0xC0) {
                count = ch & 0x3F;
                in.Byte();
            }
            if (in.Short())
                return "PCX pixel data cut short";
            x += count;
        }
    }
    if (planes == 1) {
        // The reader takes the first marker after the pixels as the start
        // of the 256-colour palette; without one most colours are unset.
        size_t at = in.At();
        while (at < b.size() && b[at] != kPcxPaletteMarker)
            ++at;
        if (at == b.size() || b.size() - at - 1 < 3 * static_cast<size_t>(kPaletteSize))
            return "PCX without its 256-colour palette";
    }
    return "";
}

// ---------------------------------------------------------------- TGA

const size_t kTgaHeader = 18;

std::string CheckTga(const Bytes& b, int maxSide)
{
    if (b.size() < kTgaHeader)
        return "TGA header cut short";
    const int idLength = b[0];
    const int paletteType = b[1];
    const int imageType = b[2];
    const int paletteColours = static_cast<int>(Le16(b, 5));
    const int entryBits = b[7];
    const int64_t w = Le16(b, 12);
    const int64_t h = Le16(b, 14);
    const int bits = b[16];

    int paletteBytes = 0;
    if (paletteType == 1) {
        // Allegro keeps the palette in an array of 256 on its stack.
        if (paletteColours > kPaletteSize)
            return "TGA palette of " + std::to_string(paletteColours) + " colours (at most 256)";
        if (entryBits != 16 && entryBits != 24 && entryBits != 32)
            return "TGA palette entries of " + std::to_string(entryBits) + " bits are not read";
        paletteBytes = paletteColours * entryBits / 8;
    } else if (paletteType != 0) {
        return "TGA palette type " + std::to_string(paletteType) + " is not read";
    }

    const bool coded = imageType & 8;
    const int kind = imageType & 7;
    if (imageType != kind && imageType != (kind | 8))
        return "TGA image type " + std::to_string(imageType) + " is not read";
    int bytesPerPixel;
    if (kind == 1 && paletteType == 1 && bits == 8)
        bytesPerPixel = 1;  // NOLINT(bugprone-branch-clone): one case of the format a branch
    else if (kind == 2 && paletteType == 0 && (bits == 15 || bits == 16 || bits == 24 || bits == 32))
        bytesPerPixel = (bits + 7) / 8;
    else if (kind == 3 && paletteType == 0 && bits == 8)
        bytesPerPixel = 1;
    else
        return "TGA image type " + std::to_string(imageType) + " of " + std::to_string(bits) +
               " bits is not read";
    if (!SideOk(w, maxSide) || !SideOk(h, maxSide))
        return TooLarge(w, h, maxSide);

    // A colour-mapped pixel must name an entry of the palette.
    const bool indexed = kind == 1;
    auto badIndex = [&](uint32_t value) { return indexed && value >= static_cast<uint32_t>(paletteColours); };
    Reader in(b, kTgaHeader + idLength + paletteBytes);
    for (int64_t y = 0; y < h; ++y) {
        int64_t x = 0;
        while (x < w) {
            int64_t count = 1;
            bool run = false;
            if (coded) {
                int packet = in.Byte();
                count = (packet & 0x7F) + 1;
                run = packet & 0x80;
            }
            // Allegro's decoder writes the whole packet into the line.
            if (x + count > w)
                return "TGA run crosses the end of a line";
            for (int64_t i = 0; i < (run ? 1 : count); ++i) {
                if (badIndex(in.Value(bytesPerPixel)))
                    return "TGA pixel uses a colour outside its palette of " + std::to_string(paletteColours);
            }
            if (in.Short())
                return "TGA pixel data cut short";
            x += count;
        }
    }
    return "";
}

}  // namespace

std::string CheckImageFile(const char* path, int maxSide)
{
    const std::string ext = Extension(path);
    if (ext != "bmp" && ext != "pcx" && ext != "tga" && ext != "lbm")
        return "";  // no loader of Allegro's takes it
    // A folder opens as a stream and seems endless; like a missing file it
    // is left to the loader, which finds nothing in it.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode))
        return "";
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return "";  // nothing to read
    if (ext == "lbm")
        return "LBM images are not read: save it as BMP, PCX or TGA";
    std::streamoff size = file.tellg();
    if (size > kMaxFileBytes)
        return "larger than any image the game reads";
    Bytes bytes(static_cast<size_t>(std::max<std::streamoff>(size, 0)));
    file.seekg(0);
    if (size < 0 || !file.read(reinterpret_cast<char*>(bytes.data()), size))
        return "";  // gone meanwhile: the loader finds nothing either
    if (ext == "bmp")
        return CheckBmp(bytes, maxSide);
    if (ext == "pcx")
        return CheckPcx(bytes, maxSide);
    return CheckTga(bytes, maxSide);
}
