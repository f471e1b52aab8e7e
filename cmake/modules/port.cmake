# The port-access library the sensor commands load by name at run time: byte access to
# the I/O ports through /dev/port.  It is a library of its own, never linked to the
# program.
add_library(inpout SHARED ${CMAKE_SOURCE_DIR}/host/port/inpout.c)
set_target_properties(inpout PROPERTIES C_VISIBILITY_PRESET default)
install(TARGETS inpout LIBRARY DESTINATION lib)
