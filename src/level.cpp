/*
 * Frees the samples and the font a level holds when it is destroyed.
 */
#include "level.h"

#include <allegro.h>

Level::Level() = default;

Level::~Level()
{
    if (hitSample)
        destroy_sample(hitSample);
    if (hit2Sample)
        destroy_sample(hit2Sample);
    if (font)
        destroy_font(font);
}
