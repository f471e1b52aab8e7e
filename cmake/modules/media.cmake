# Media devices for MCI command strings through libmpv (host/media/mpv.cpp), bound at run
# time: only its header is needed to build.
pkg_check_modules(ORVALO_MEDIA_MPV REQUIRED mpv)
orvalo_module_include(host ${ORVALO_MEDIA_MPV_INCLUDE_DIRS})
