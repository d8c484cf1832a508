// Stands first on the include path of the layers that must not reach the
// platform (the rules and the demos): including the real header there is
// a build error, not a habit that creeps in.
#error "GL/glu.h is not for this layer: the rules and the demos use no Allegro, GL, X11 or DUMB"
