# One static library per module, each linking only the modules right below it, so the
# build refuses a call that climbs the layers.  A module's sources are every .cpp under
# its folder; a module that holds only headers so far is an interface library.
#
#   orvalo_module(NAME [FOLDER dir] [EXCLUDE regex...] [DEPENDS module...])
#
# makes the library orvalo_NAME from FOLDER (default: NAME).  When the fuzz targets are
# built (ORVALO_FUZZ_COPIES), each module also gets a coverage-instrumented twin,
# orvalo_NAME_fuzzing, linked to the twins of its dependencies.
#
#   orvalo_module_link(NAME library...)
#
# links outside libraries PRIVATE to a module (and its twin): host backends use it, so
# no module above host/ sees an outside library's headers.
#
#   orvalo_module_include(NAME folder...)
#
# adds the header folders of a library the module binds at run time (dlopen).

set(ORVALO_MODULES "")

function(orvalo_module name)
  cmake_parse_arguments(MODULE "" "FOLDER" "EXCLUDE;DEPENDS" ${ARGN})
  if(NOT MODULE_FOLDER)
    set(MODULE_FOLDER ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${MODULE_FOLDER}/*.cpp)
  foreach(pattern ${MODULE_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()

  set(copies orvalo_${name})
  if(ORVALO_FUZZ_COPIES)
    list(APPEND copies orvalo_${name}_fuzzing)
  endif()
  foreach(target ${copies})
    set(suffix "")
    if(target MATCHES "_fuzzing$")
      set(suffix _fuzzing)
    endif()
    set(dependencies)
    foreach(dependency ${MODULE_DEPENDS})
      list(APPEND dependencies orvalo_${dependency}${suffix})
    endforeach()
    if(sources)
      add_library(${target} STATIC ${sources})
      target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(${target} PUBLIC ${dependencies})
      if(suffix)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
      endif()
    else()
      add_library(${target} INTERFACE)
      target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
      target_link_libraries(${target} INTERFACE ${dependencies})
    endif()
  endforeach()
  set(ORVALO_MODULES ${ORVALO_MODULES} ${name} PARENT_SCOPE)
endfunction()

function(orvalo_module_link name)
  target_link_libraries(orvalo_${name} PRIVATE ${ARGN})
  if(TARGET orvalo_${name}_fuzzing)
    target_link_libraries(orvalo_${name}_fuzzing PRIVATE ${ARGN})
  endif()
endfunction()

# Header folders of a library the module binds at run time instead of linking.
function(orvalo_module_include name)
  if(NOT ARGN)
    return()
  endif()
  target_include_directories(orvalo_${name} PRIVATE ${ARGN})
  if(TARGET orvalo_${name}_fuzzing)
    target_include_directories(orvalo_${name}_fuzzing PRIVATE ${ARGN})
  endif()
endfunction()

# The layers, bottom to top.  A new module is one line here, placed above what it uses.
orvalo_module(base)
orvalo_module(host DEPENDS base)
# The network: sockets, TLS, the HTTP client. It neither speaks nor reads keys; its waits
# reach the window through hooks the interpreter gives it.
orvalo_module(net DEPENDS host)
# The console core: text grid, key queue, pump and waits, configuration, clipboard,
# tone, pictures, magnifier, Braille.
orvalo_module(screen DEPENDS host)
# Engines are leaves over the host layer; speech opens them and takes their sound.
orvalo_module(engines_diphone FOLDER engines/diphone DEPENDS host)
orvalo_module(engines_marela FOLDER engines/marela DEPENDS host)
orvalo_module(speech DEPENDS screen engines_diphone engines_marela)
# The speaking screen tools and the desktop-automation facilities.
orvalo_module(console DEPENDS speech)
orvalo_module(automation DEPENDS speech)
# Command handlers over everything below.
orvalo_module(interpreter EXCLUDE "/interpreter/main/" DEPENDS console net automation)
# What the two programs share around the interpreter; their main() files are the
# executables' own.
orvalo_module(entry FOLDER interpreter/main EXCLUDE "/(roteiral|tocalume)\\.cpp$"
              DEPENDS interpreter)
