/*
 * Resets the matrix before drawing, presents and clears after.
 */
#include "platform/frame.h"

#include <allegro.h>
#include <alleggl.h>

void BeginFrame()
{
    // Needs modelview as the current matrix mode.
    glLoadIdentity();
}

void EndFrame()
{
    glFlush();
    allegro_gl_flip();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}
