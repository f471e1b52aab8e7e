# Media devices for MCI command strings through libmpv (host/media/mpv.cpp).
pkg_check_modules(ORVALO_MEDIA_MPV REQUIRED IMPORTED_TARGET mpv)
orvalo_module_link(host PkgConfig::ORVALO_MEDIA_MPV)
