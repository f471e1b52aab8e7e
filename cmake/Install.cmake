# What `cmake --install` and the Debian package lay down under a prefix:
#   bin/tocalume, bin/roteiral (and bin/tocalume-reduzido when built)
#   share/orvalo/                    the voice data and language files
#   share/applications/tocalume.desktop, roteiral.desktop, share/doc/tocalume/roteiral.md
#                                    (the language guide)
#   share/metainfo/org.example.tocalume.metainfo.xml, share/icons/hicolor/scalable/apps/
#   tocalume.svg, share/mime/packages/roteiral.xml (the .rot file type)
#   share/man/man1/tocalume.1.gz, roteiral.1.gz (and tocalume-reduzido.1.gz)
#   lib/libinpout.so                 the port library SENSOR loads by name (cmake/modules/port.cmake)
#   etc/orvalo/Orvalo.ini, registry.ini, the default configuration; for a prefix named usr
#   they go to the etc/ beside it instead (/etc/orvalo for /usr)
# The programs find the configuration and the data from their own folder by the same
# rule (host/system/paths.cpp), so a build tree, any prefix and an unpacked package all
# work unchanged.

set(ORVALO_PROGRAMS roteiral tocalume)
if(ORVALO_REDUCED)
  list(APPEND ORVALO_PROGRAMS tocalume-reduzido)
endif()
install(TARGETS ${ORVALO_PROGRAMS} RUNTIME DESTINATION bin)
install(DIRECTORY ${ORVALO_SHARE_DIR}/ DESTINATION share/orvalo OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tocalume.desktop
              ${CMAKE_SOURCE_DIR}/data/desktop/roteiral.desktop DESTINATION share/applications)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/org.example.tocalume.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/package/org.example.tocalume.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/org.example.tocalume.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/tocalume.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/roteiral-mime.xml DESTINATION share/mime/packages
        RENAME roteiral.xml)
install(FILES ${CMAKE_SOURCE_DIR}/docs/roteiral.md DESTINATION share/doc/tocalume)

# The configuration folder is decided when installing, since the prefix may change then
# (cmake --install --prefix, or cpack's staging folder).
install(CODE "
  set(orvalo_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  get_filename_component(orvalo_prefix_name \"\${orvalo_prefix}\" NAME)
  if(orvalo_prefix_name STREQUAL \"usr\")
    get_filename_component(orvalo_prefix \"\${orvalo_prefix}\" DIRECTORY)
  endif()
  string(REGEX REPLACE \"/$\" \"\" orvalo_prefix \"\${orvalo_prefix}\")
  # file(INSTALL) puts DESTDIR in front by itself.
  file(INSTALL DESTINATION \"\${orvalo_prefix}/etc/orvalo\" TYPE FILE
       FILES \"${ORVALO_ETC_DIR}/Orvalo.ini\" \"${ORVALO_ETC_DIR}/registry.ini\")")

# Manual pages, compressed as Debian installs them.
set(ORVALO_MAN_PAGES tocalume roteiral)
if(ORVALO_REDUCED)
  list(APPEND ORVALO_MAN_PAGES tocalume-reduzido)
endif()
set(ORVALO_MAN_FILES)
foreach(page ${ORVALO_MAN_PAGES})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}.1"
    VERBATIM)
  list(APPEND ORVALO_MAN_FILES ${compressed})
endforeach()
add_custom_target(orvalo_man_pages ALL DEPENDS ${ORVALO_MAN_FILES})
install(FILES ${ORVALO_MAN_FILES} DESTINATION share/man/man1)

# The Debian package: cpack -G DEB in the build folder (README).  Depends names the
# shared libraries the programs link, as the development packages of
# scripts/install-deps.sh bring them (the package test checks the list against
# dpkg-shlibdeps, which is too slow to run on every data file at packaging); what the
# programs only load or start when present is recommended.
set(CPACK_PACKAGE_NAME tocalume)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tocalume")
set(CPACK_PACKAGE_CONTACT "Equipe Tocalume <tocalume@example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tocador de mídia falado para pessoas cegas e com baixa visão")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tocador de mídia falado para pessoas cegas e com baixa visão
 Tocalume toca arquivos, pastas, listas e endereços da internet, e tudo o que
 mostra também fala, com a voz em português que traz consigo. O pacote traz
 também o roteiral, o interpretador dos roteiros em que o tocador é escrito.
 .
 A speech-driven media player for blind and low-vision Portuguese speakers,
 with the interpreter of the scripts it is written in.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(ORVALO_DEB_DEPENDS
    libc6 libstdc++6 libgcc-s1 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libfreetype6
    libx11-6 libxtst6 libasound2 libsamplerate0 libmpv2 libfluidsynth3 libespeak-ng1
    fonts-dejavu-core libatspi2.0-0 libdbus-1-3 libglib2.0-0 libjpeg62-turbo libsystemd0
    libbrlapi0.8)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${ORVALO_DEB_DEPENDS}")
# TLS is loaded at run time; the second voice, the MIDI sound font and the player's
# outside tools and the accessibility bus are used when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libssl3, ca-certificates, mbrola, mbrola-br4, timgm6mb-soundfont, ffmpeg, yt-dlp, xdg-utils, at-spi2-core")
# RHVoice (non-free) is loaded at run time when installed, for more system voices.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "librhvoice5, rhvoice-brazilian-portuguese")
set(CPACK_STRIP_FILES ON)
set(ORVALO_DEB_CONFFILES ${CMAKE_BINARY_DIR}/package/conffiles)
file(WRITE ${ORVALO_DEB_CONFFILES} "/etc/orvalo/Orvalo.ini\n/etc/orvalo/registry.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ORVALO_DEB_CONFFILES})
set(CPACK_GENERATOR DEB)
include(CPack)
