# Wave output through SDL2's audio queue (host/audio/sdl.cpp).
pkg_check_modules(ORVALO_AUDIO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
orvalo_module_link(host PkgConfig::ORVALO_AUDIO_SDL2)
