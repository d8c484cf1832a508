#include "anim.h"
void Anim::Load(const char*) { throw "animations are not built yet"; }
void Anim::Tick() {}
unsigned int Anim::Grab() const { throw "animations are not built yet"; }
unsigned int Anim::Grab(int) const { throw "animations are not built yet"; }
