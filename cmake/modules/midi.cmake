# MIDI output: the fluidsynth software synthesizer (host/midi/fluidsynth.cpp) and ALSA
# sequencer ports (host/midi/alsa_sequencer.cpp).
pkg_check_modules(ORVALO_MIDI_LIBS REQUIRED IMPORTED_TARGET fluidsynth alsa)
orvalo_module_link(host PkgConfig::ORVALO_MIDI_LIBS)
