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
#
# A module's library compiles against include roots of its own: build/include/NAME holds
# links to the module's folder only (a folder that holds another module's folder, as
# interpreter/ holds interpreter/main/, is made of links to its other entries), and the
# module is given that root and the roots of the modules it depends on, followed down.
# So "base/bytes.h" is found from every module while a header of a module above or beside
# is not there at all.  The roots are private to each library; tests, benchmarks and
# tools, which link orvalo (every module), include from the whole source tree.
#
#   orvalo_module_roots_of(NAME variable)
#
# sets variable to the include roots module NAME compiles with (for the programs' own
# main files).

set(ORVALO_MODULES "")
set(ORVALO_MODULE_FOLDERS "")
set(ORVALO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# Links SOURCE (a folder of the source tree) at TARGET, leaving out the folders in SKIP;
# a folder that holds one of them becomes a real folder of links to its other entries.
function(orvalo_link_folder source target skip)
  set(holds_skipped OFF)
  foreach(skipped ${skip})
    string(FIND "${skipped}/" "${source}/" at)
    if(at EQUAL 0)
      set(holds_skipped ON)
    endif()
  endforeach()
  if(source IN_LIST skip)
    return()
  endif()
  get_filename_component(parent ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT holds_skipped)
    file(CREATE_LINK ${source} ${target} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${target})
  # Globbed at every build, so that a new header here reconfigures.
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    orvalo_link_folder(${entry} ${target}/${name} "${skip}")
  endforeach()
endfunction()

function(orvalo_module_roots_of name variable)
  set(found "")
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo current)
    if(NOT current IN_LIST found)
      list(APPEND found ${current})
      get_property(depends GLOBAL PROPERTY ORVALO_MODULE_${current}_DEPENDS)
      list(APPEND todo ${depends})
    endif()
  endwhile()
  list(TRANSFORM found PREPEND ${ORVALO_INCLUDE_ROOTS}/)
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The include roots of every module declared: fresh trees of links at each configure.
function(orvalo_module_roots)
  foreach(name ${ORVALO_MODULES})
    get_property(folder GLOBAL PROPERTY ORVALO_MODULE_${name}_FOLDER)
    set(root ${ORVALO_INCLUDE_ROOTS}/${name})
    file(REMOVE_RECURSE ${root})
    # The folders of the other modules that lie inside this one.
    set(skip "")
    foreach(other ${ORVALO_MODULE_FOLDERS})
      string(FIND "${other}/" "${folder}/" at)
      if(at EQUAL 0 AND NOT other STREQUAL folder)
        list(APPEND skip ${CMAKE_SOURCE_DIR}/${other})
      endif()
    endforeach()
    orvalo_link_folder(${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} "${skip}")
  endforeach()
endfunction()

function(orvalo_module name)
  cmake_parse_arguments(MODULE "" "FOLDER" "EXCLUDE;DEPENDS" ${ARGN})
  if(NOT MODULE_FOLDER)
    set(MODULE_FOLDER ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${MODULE_FOLDER}/*.cpp)
  foreach(pattern ${MODULE_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()

  set_property(GLOBAL PROPERTY ORVALO_MODULE_${name}_FOLDER ${MODULE_FOLDER})
  set_property(GLOBAL PROPERTY ORVALO_MODULE_${name}_DEPENDS ${MODULE_DEPENDS})
  orvalo_module_roots_of(${name} roots)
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
      target_include_directories(${target} PRIVATE ${roots})
      target_link_libraries(${target} PUBLIC ${dependencies})
      if(suffix)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
      endif()
    else()
      add_library(${target} INTERFACE)
      target_include_directories(${target} INTERFACE ${roots})
      target_link_libraries(${target} INTERFACE ${dependencies})
    endif()
  endforeach()
  set(ORVALO_MODULES ${ORVALO_MODULES} ${name} PARENT_SCOPE)
  set(ORVALO_MODULE_FOLDERS ${ORVALO_MODULE_FOLDERS} ${MODULE_FOLDER} PARENT_SCOPE)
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

# The include roots, now that every module folder is known.
orvalo_module_roots()
