# The SDL2 window (with SDL2_ttf text and fontconfig font lookup) and the SDL clipboard.
pkg_check_modules(ORVALO_DISPLAY_LIBS REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf fontconfig)
orvalo_module_link(host PkgConfig::ORVALO_DISPLAY_LIBS)
# The X11 connection's loss is caught by a handler of our own.
pkg_check_modules(ORVALO_X11 REQUIRED IMPORTED_TARGET x11)
orvalo_module_link(host PkgConfig::ORVALO_X11)
