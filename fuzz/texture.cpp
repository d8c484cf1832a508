// A texture image as makeTexture takes it, up to the GL upload (which needs
// a window): the check with the texture limit, then Allegro's loader, and
// every pixel read back.
#include <allegro.h>

#include "image.h"
#include "platform/imagecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAllegro();
    const std::string path = ImageInput(data, size);
    if (!CheckImageFile(path.c_str(), kMaxTextureSide).empty())
        return 0;
    BITMAP* image = load_bitmap(path.c_str(), nullptr);
    if (!image)
        return 0;
    if (image->w < 1 || image->h < 1 || image->w > kMaxTextureSide || image->h > kMaxTextureSide)
        abort();  // the check let through a size it refuses
    unsigned sum = 0;
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x)
            sum += getpixel(image, x, y);
    destroy_bitmap(image);
    Keep(sum);
    return 0;
}
