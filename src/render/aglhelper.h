// Textures made from image files through AllegroGL.
#pragma once

// Loads an image and makes a masked GL texture of it (the bitmap's mask
// colour becomes transparent). Throws "failed to load texture".
unsigned int makeTexture(const char* filename);
