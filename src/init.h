// Platform start-up pieces; each returns true on success.
#pragma once

bool InitStandardAGL();
bool InitStandardAllegro();
bool InitTimers();
bool InitSimpleAGL();
bool InitFog(float start, float end, float density);

void frame_counter();
void logic_counter();
