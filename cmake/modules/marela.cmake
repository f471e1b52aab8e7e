# The Marela engine's language data: the authored rule, exception, abbreviation and
# prosody files copied into the build's data folder, and the diphone list generated from
# the installed MBROLA voice (Debian's mbrola-br4).  Without the voice no list is made
# and the engine does not open, so the program speaks with its built-in voice.

set(MARELA_DATA_DIR ${ORVALO_SHARE_DIR}/marela)
set(MARELA_VOICE /usr/share/mbrola/br4/br4 CACHE FILEPATH "MBROLA voice the diphone list is made from")

add_executable(dfngen ${CMAKE_SOURCE_DIR}/tools/dfngen/main.cpp)
target_link_libraries(dfngen PRIVATE orvalo)

# Pace and melody beside espeak-ng's MBROLA voice (Debian: espeak-ng), run by hand.
add_executable(marelameasure ${CMAKE_SOURCE_DIR}/tools/marelameasure/marelameasure.cpp)
target_link_libraries(marelameasure PRIVATE orvalo)

set(MARELA_DATA_FILES)
foreach(name portug.nrl portug.exc portug.abr portug.pro)
  add_custom_command(
    OUTPUT ${MARELA_DATA_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/marela/${name} ${MARELA_DATA_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/marela/${name}
    VERBATIM)
  list(APPEND MARELA_DATA_FILES ${MARELA_DATA_DIR}/${name})
endforeach()

if(EXISTS ${MARELA_VOICE})
  add_custom_command(
    OUTPUT ${MARELA_DATA_DIR}/portug.dfn
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARELA_DATA_DIR}
    COMMAND dfngen ${MARELA_VOICE} ${MARELA_DATA_DIR}/portug.dfn
    DEPENDS dfngen ${MARELA_VOICE}
    COMMENT "Listing the diphones of ${MARELA_VOICE}"
    VERBATIM)
  list(APPEND MARELA_DATA_FILES ${MARELA_DATA_DIR}/portug.dfn)
else()
  message(STATUS "MBROLA voice ${MARELA_VOICE} not found: the Marela engine will not open")
endif()

add_custom_target(marela_data ALL DEPENDS ${MARELA_DATA_FILES})

function(marela_add_tests)
  if(NOT TARGET orvalo_tests)
    return()
  endif()
  add_dependencies(orvalo_tests marela_data)
  target_compile_definitions(orvalo_tests PRIVATE MARELA_DATA_DIR="${MARELA_DATA_DIR}"
                                                  MARELA_VOICE="${MARELA_VOICE}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL marela_add_tests)
