# Wave output through SDL2's audio queue (host/audio/sdl.cpp).
pkg_check_modules(ORVALO_AUDIO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
orvalo_module_link(host PkgConfig::ORVALO_AUDIO_SDL2)
# The capture device's file converts what is played to one rate with libsamplerate.
pkg_check_modules(ORVALO_AUDIO_SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
orvalo_module_link(host PkgConfig::ORVALO_AUDIO_SAMPLERATE)
