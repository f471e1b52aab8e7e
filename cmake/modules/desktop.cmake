# The X11 desktop backend: window control through the window manager's hints, keys and
# mouse through XTest, the keyboard map through XKB (part of libX11).
pkg_check_modules(ORVALO_DESKTOP_LIBS REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(orvalo PRIVATE PkgConfig::ORVALO_DESKTOP_LIBS)
