// The RHVoice functions the voice backend calls (host/voices/rhvoice.cpp), one line each:
// ORVALO_SYM(result type, name, (parameter types)).  Included where ORVALO_SYM is defined,
// once for the pointers and once for their binding; <RHVoice.h> comes first.
ORVALO_SYM(RHVoice_tts_engine, RHVoice_new_tts_engine, (const RHVoice_init_params*))
ORVALO_SYM(void, RHVoice_delete_tts_engine, (RHVoice_tts_engine))
ORVALO_SYM(unsigned int, RHVoice_get_number_of_voices, (RHVoice_tts_engine))
ORVALO_SYM(const RHVoice_voice_info*, RHVoice_get_voices, (RHVoice_tts_engine))
ORVALO_SYM(RHVoice_message, RHVoice_new_message,
           (RHVoice_tts_engine, const char*, unsigned int, RHVoice_message_type,
            const RHVoice_synth_params*, void*))
ORVALO_SYM(void, RHVoice_delete_message, (RHVoice_message))
ORVALO_SYM(int, RHVoice_speak, (RHVoice_message))
