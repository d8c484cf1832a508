// Stands first on the include path of the layers that use the C++ standard
// library alone (the rules and the demos): what needs POSIX goes in base.
#error "unistd.h is not for this layer: the rules and the demos use the C++ standard library only"
