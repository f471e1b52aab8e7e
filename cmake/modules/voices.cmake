# System voices (host/voices): espeak-ng linked here; RHVoice is bound at run time
# (host/voices/rhvoice.cpp) and compiled in only when its header is found, so neither the
# build nor the program needs it.
pkg_check_modules(ORVALO_VOICES_ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
orvalo_module_link(host PkgConfig::ORVALO_VOICES_ESPEAK)
find_path(ORVALO_RHVOICE_INCLUDE RHVoice.h)
if(ORVALO_RHVOICE_INCLUDE)
  message(STATUS "RHVoice header found: RHVoice voices are offered when installed")
  orvalo_module_include(host ${ORVALO_RHVOICE_INCLUDE})
else()
  message(STATUS "RHVoice header not found: only espeak-ng voices are offered")
endif()
