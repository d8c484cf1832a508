// Image inputs: the first byte picks the extension, so one corpus covers
// every format load_bitmap dispatches on; the rest is the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support.h"

inline std::string ImageInput(const uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = {"bmp", "pcx", "tga", "lbm"};
    if (size == 0)
        return InputFile(data, 0, "image.bmp");
    return InputFile(data + 1, size - 1, std::string("image.") + kExtensions[data[0] % 4]);
}
