// The libfluidsynth functions the software synthesizer calls (host/midi/fluidsynth.cpp),
// one line each: ORVALO_SYM(result type, name, (parameter types)).  Included where
// ORVALO_SYM is defined, once for the pointers and once for their binding;
// <fluidsynth.h> comes first.
ORVALO_SYM(fluid_log_function_t, fluid_set_log_function, (int, fluid_log_function_t, void*))
ORVALO_SYM(int, fluid_is_soundfont, (const char*))
ORVALO_SYM(fluid_settings_t*, new_fluid_settings, (void))
ORVALO_SYM(void, delete_fluid_settings, (fluid_settings_t*))
ORVALO_SYM(int, fluid_settings_setnum, (fluid_settings_t*, const char*, double))
ORVALO_SYM(fluid_synth_t*, new_fluid_synth, (fluid_settings_t*))
ORVALO_SYM(void, delete_fluid_synth, (fluid_synth_t*))
ORVALO_SYM(int, fluid_synth_sfload, (fluid_synth_t*, const char*, int))
ORVALO_SYM(int, fluid_synth_noteon, (fluid_synth_t*, int, int, int))
ORVALO_SYM(int, fluid_synth_noteoff, (fluid_synth_t*, int, int))
ORVALO_SYM(int, fluid_synth_key_pressure, (fluid_synth_t*, int, int, int))
ORVALO_SYM(int, fluid_synth_cc, (fluid_synth_t*, int, int, int))
ORVALO_SYM(int, fluid_synth_program_change, (fluid_synth_t*, int, int))
ORVALO_SYM(int, fluid_synth_channel_pressure, (fluid_synth_t*, int, int))
ORVALO_SYM(int, fluid_synth_pitch_bend, (fluid_synth_t*, int, int))
ORVALO_SYM(int, fluid_synth_system_reset, (fluid_synth_t*))
ORVALO_SYM(int, fluid_synth_get_active_voice_count, (fluid_synth_t*))
ORVALO_SYM(int, fluid_synth_write_s16, (fluid_synth_t*, int, void*, int, int, void*, int, int))
