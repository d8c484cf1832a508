/* Preloaded into every program of the sanitizer run: libraries are never
 * unloaded. Mesa unloads its GL driver when the display closes, before
 * LeakSanitizer looks at the heap at exit; whatever the driver still held
 * then shows as leaked from an unknown module, which no suppression can
 * name. Kept loaded, the driver's own pointers still reach its memory. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
