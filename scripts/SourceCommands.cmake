# Prints, for every source of the project that a configured build folder compiles, the command
# that compiles it on its own: one line "<folder><TAB><command>", the folder being where the
# command runs. Run as `cmake -DBUILD_DIR=<build folder> -P SourceCommands.cmake`; the folder
# must have been configured with CMAKE_EXPORT_COMPILE_COMMANDS, with unity units or without. A
# unity unit stands for each source it includes, each compiled with the unit's flags; a source
# outside a unit is its own command. Generated files (in the build folder) are left out, and a
# source that two targets compile is given once.
#   -DLEAVE_BUILT=ON  leaves out the sources that the folder's build itself compiles on their
#                     own: those outside a unit, and the first of each unit, which nothing
#                     precedes there. What is left is what a unity build can hide.
cmake_minimum_required(VERSION 3.25)

file(READ "${BUILD_DIR}/compile_commands.json" entries)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source_dir)
string(JSON count LENGTH "${entries}")
if(count EQUAL 0)
  return()
endif()
math(EXPR last "${count} - 1")

# The sources of entry i, in the order its unit includes them.
macro(sources_of i)
  string(JSON folder GET "${entries}" ${i} directory)
  string(JSON command GET "${entries}" ${i} command)
  string(JSON file GET "${entries}" ${i} file)
  if(file MATCHES "/Unity/unity_[0-9]+_cxx\\.cxx$")
    file(STRINGS "${file}" sources REGEX "^#include \"")
    list(TRANSFORM sources REPLACE "^#include \"(.*)\"$" "\\1")
  else()
    set(sources "${file}")
  endif()
endmacro()

set(seen)
if(LEAVE_BUILT)
  foreach(i RANGE ${last})
    sources_of(${i})
    if(sources)
      list(GET sources 0 alone)
      list(APPEND seen "${alone}")
    endif()
  endforeach()
endif()
foreach(i RANGE ${last})
  sources_of(${i})
  # The command without its output, which a syntax check does not write.
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  foreach(source IN LISTS sources)
    string(FIND "${source}" "${source_dir}/" at)
    string(FIND "${source}" "${BUILD_DIR}/" generated)
    if(NOT at EQUAL 0 OR generated EQUAL 0 OR source IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${source}")
    string(REPLACE "${file}" "${source}" own "${command}")
    message("${folder}\t${own}")
  endforeach()
endforeach()
