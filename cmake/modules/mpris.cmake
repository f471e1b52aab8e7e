# The media-player interface on the session bus (sd-bus); the media keys use X11 (desktop).
pkg_check_modules(ORVALO_MPRIS_LIBS REQUIRED IMPORTED_TARGET libsystemd)
orvalo_module_link(host PkgConfig::ORVALO_MPRIS_LIBS)
