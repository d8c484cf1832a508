/*
 * Makes no texture: every call throws a C string.
 */
#include "aglhelper.h"
unsigned int makeTexture(const char*) { throw "textures are not built yet"; }
