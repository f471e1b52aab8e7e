# JPEG pictures are decoded with libjpeg-turbo.
pkg_check_modules(ORVALO_JPEG REQUIRED IMPORTED_TARGET libjpeg)
orvalo_module_link(host PkgConfig::ORVALO_JPEG)
