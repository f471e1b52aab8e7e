# MIDI output: the fluidsynth software synthesizer (host/midi/fluidsynth.cpp) and ALSA
# sequencer ports (host/midi/alsa_sequencer.cpp).
pkg_check_modules(ORVALO_MIDI_LIBS REQUIRED IMPORTED_TARGET fluidsynth alsa)
target_link_libraries(orvalo PRIVATE PkgConfig::ORVALO_MIDI_LIBS)
