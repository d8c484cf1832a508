# The libraries the game is built on, all from Debian's packages; shared by
# the game's build and the fuzz targets' build.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
pkg_check_modules(ALLEGROGL REQUIRED IMPORTED_TARGET allegrogl)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)
find_library(DUMB_LIBRARY dumb REQUIRED)
# DUMB's own Allegro playback glue (libaldmb1-dev).
find_library(ALDUMB_LIBRARY aldmb REQUIRED)
find_path(ALDUMB_INCLUDE_DIR aldumb.h REQUIRED)
find_path(DUMB_INCLUDE_DIR dumb.h REQUIRED)
