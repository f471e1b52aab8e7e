# The X11 desktop backend: window control through the window manager's hints, keys and
# mouse through XTest, the keyboard map through XKB (part of libX11).
pkg_check_modules(ORVALO_DESKTOP_LIBS REQUIRED IMPORTED_TARGET x11 xtst)
orvalo_module_link(host PkgConfig::ORVALO_DESKTOP_LIBS)
