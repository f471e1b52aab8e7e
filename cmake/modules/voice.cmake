# The built-in voice's data: the generator (tools/voicegen), run at build time to lay the
# diphone database and the recordings into the build's data folder, and the authored
# rule and exception files copied beside the database.

pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)

file(GLOB VOICEGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/voicegen/*.cpp)
list(FILTER VOICEGEN_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(voicegen_core STATIC ${VOICEGEN_SOURCES})
target_include_directories(voicegen_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(voicegen_core PUBLIC orvalo_base PRIVATE PkgConfig::ESPEAK_NG)

add_executable(voicegen ${CMAKE_SOURCE_DIR}/tools/voicegen/main.cpp)
target_link_libraries(voicegen PRIVATE voicegen_core)

set(VOICE_DIFONES_DIR ${ORVALO_SHARE_DIR}/difones)
set(VOICE_LETRAS_DIR ${ORVALO_SHARE_DIR}/letras)

# The reference synthesizer keeps some memory until the process ends; in sanitizer builds
# that must not fail the tools that use it.
set(VOICE_TOOL_ENV ASAN_OPTIONS=detect_leaks=0)

# The generator's output depends only on the generator and the installed reference
# voice, so it runs again only when either changes.
set(VOICE_STAMP ${CMAKE_BINARY_DIR}/generated/voice.stamp)
set(VOICE_REFERENCE_DATA)
foreach(candidate /usr/lib/x86_64-linux-gnu/espeak-ng-data/phontab
                  /usr/lib/x86_64-linux-gnu/espeak-ng-data/pt_dict
                  /usr/share/espeak-ng-data/phontab /usr/share/espeak-ng-data/pt_dict)
  if(EXISTS ${candidate})
    list(APPEND VOICE_REFERENCE_DATA ${candidate})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${VOICE_STAMP} ${VOICE_DIFONES_DIR}/DIFONES2.IND ${VOICE_DIFONES_DIR}/DIFONES2.DIF
  COMMAND ${CMAKE_COMMAND} -E env ${VOICE_TOOL_ENV}
          $<TARGET_FILE:voicegen> ${VOICE_DIFONES_DIR} ${VOICE_LETRAS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${VOICE_STAMP}
  DEPENDS voicegen ${VOICE_REFERENCE_DATA}
  COMMENT "Generating the voice's units and recordings"
  VERBATIM)

# The engine reads its rules and exceptions from the diphone folder.
set(VOICE_RULE_FILES)
foreach(name regras.rgr portug.exc)
  add_custom_command(
    OUTPUT ${VOICE_DIFONES_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/${name} ${VOICE_DIFONES_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${name}
    VERBATIM)
  list(APPEND VOICE_RULE_FILES ${VOICE_DIFONES_DIR}/${name})
endforeach()

add_custom_target(voice_data ALL DEPENDS ${VOICE_STAMP} ${VOICE_RULE_FILES})

# The measuring tool (coverage and agreement with the reference), run by hand.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/voicecheck/voicecheck.cpp
   AND EXISTS ${CMAKE_SOURCE_DIR}/engines/diphone/diphone.h)
  add_executable(voicecheck ${CMAKE_SOURCE_DIR}/tools/voicecheck/voicecheck.cpp
                            ${CMAKE_SOURCE_DIR}/tools/voicecheck/broad.cpp)
  target_link_libraries(voicecheck PRIVATE orvalo voicegen_core)
  # The sound measures beside the reference (levels, pace, joins), run by hand.
  add_executable(voicemeasure ${CMAKE_SOURCE_DIR}/tools/voicemeasure/voicemeasure.cpp)
  target_link_libraries(voicemeasure PRIVATE orvalo voicegen_core)
endif()

# Tests are wired once the test targets exist (they are made after this fragment).
function(voice_add_tests)
  if(NOT TARGET orvalo_tests)
    return()
  endif()
  target_link_libraries(orvalo_tests PRIVATE voicegen_core)
  # The voice's own tests read the data the build generated.
  add_dependencies(orvalo_tests voice_data)
  target_compile_definitions(orvalo_tests PRIVATE VOICE_LETRAS_DIR="${VOICE_LETRAS_DIR}"
                                                  VOICE_DIFONES_DIR="${VOICE_DIFONES_DIR}")
  if(TARGET voicecheck)
    add_test(NAME voicecheck/smoke
             COMMAND voicecheck ${VOICE_DIFONES_DIR} ${VOICE_LETRAS_DIR}
                     ${CMAKE_SOURCE_DIR}/tests/unit/voicegen/palavras.txt)
    set_tests_properties(voicecheck/smoke PROPERTIES ENVIRONMENT "${VOICE_TOOL_ENV}"
      PASS_REGULAR_EXPRESSION "found [0-9]+ \\(100\\.000%\\)")
  endif()
  add_test(NAME voicegen/deterministic
           COMMAND ${CMAKE_COMMAND} -DVOICEGEN=$<TARGET_FILE:voicegen>
                   -DWORK=${CMAKE_BINARY_DIR}/voicegen-determinism
                   -P ${CMAKE_SOURCE_DIR}/tests/unit/voicegen/deterministic.cmake)
  set_tests_properties(voicegen/deterministic PROPERTIES ENVIRONMENT "${VOICE_TOOL_ENV}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL voice_add_tests)
