# Media devices for MCI command strings through libmpv (host/media/mpv.cpp).
pkg_check_modules(ORVALO_MEDIA_MPV REQUIRED IMPORTED_TARGET mpv)
target_link_libraries(orvalo PRIVATE PkgConfig::ORVALO_MEDIA_MPV)
