# The accessibility bus (AT-SPI2) for the accessibility events and objects.
pkg_check_modules(ORVALO_ACCESS REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
orvalo_module_link(host PkgConfig::ORVALO_ACCESS)
