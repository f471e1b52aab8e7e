// The libmpv functions the media player calls (host/media/mpv.cpp), one line each:
// ORVALO_SYM(result type, name, (parameter types)).  Included where ORVALO_SYM is defined,
// once for the pointers and once for their binding; <mpv/client.h> comes first.
ORVALO_SYM(mpv_handle*, mpv_create, (void))
ORVALO_SYM(int, mpv_initialize, (mpv_handle*))
ORVALO_SYM(void, mpv_terminate_destroy, (mpv_handle*))
ORVALO_SYM(int, mpv_set_option_string, (mpv_handle*, const char*, const char*))
ORVALO_SYM(int, mpv_command, (mpv_handle*, const char**))
ORVALO_SYM(mpv_event*, mpv_wait_event, (mpv_handle*, double))
ORVALO_SYM(int, mpv_get_property, (mpv_handle*, const char*, mpv_format, void*))
ORVALO_SYM(char*, mpv_get_property_string, (mpv_handle*, const char*))
ORVALO_SYM(int, mpv_set_property, (mpv_handle*, const char*, mpv_format, void*))
ORVALO_SYM(int, mpv_set_property_string, (mpv_handle*, const char*, const char*))
ORVALO_SYM(void, mpv_free, (void*))
ORVALO_SYM(void, mpv_set_wakeup_callback, (mpv_handle*, void (*)(void*), void*))
ORVALO_SYM(int, mpv_observe_property, (mpv_handle*, uint64_t, const char*, mpv_format))
