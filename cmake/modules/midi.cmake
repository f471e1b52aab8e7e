# MIDI output: the fluidsynth software synthesizer (host/midi/fluidsynth.cpp), bound at run
# time so that only its header is needed to build, and ALSA sequencer ports
# (host/midi/alsa_sequencer.cpp).
pkg_check_modules(ORVALO_MIDI_FLUIDSYNTH REQUIRED fluidsynth)
orvalo_module_include(host ${ORVALO_MIDI_FLUIDSYNTH_INCLUDE_DIRS})
pkg_check_modules(ORVALO_MIDI_LIBS REQUIRED IMPORTED_TARGET alsa)
orvalo_module_link(host PkgConfig::ORVALO_MIDI_LIBS)
