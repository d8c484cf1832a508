// The frame's bracket around the renderer's drawing: the loops that draw
// (play, demo playback) call BeginFrame, draw the world, then EndFrame.
#pragma once

// The modelview back to identity, where the renderer starts from.
void BeginFrame();
// Hands the frame drawn to the display and clears the buffers for the next.
void EndFrame();
