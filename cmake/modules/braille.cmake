# Refreshable Braille displays through brltty's client library (BrlAPI).
find_path(ORVALO_BRLAPI_INCLUDE brlapi.h REQUIRED)
find_library(ORVALO_BRLAPI_LIBRARY brlapi REQUIRED)
orvalo_module_include(host ${ORVALO_BRLAPI_INCLUDE})
orvalo_module_link(host ${ORVALO_BRLAPI_LIBRARY})
