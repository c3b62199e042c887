# Keeps the engine's lower layers standing on their own: the scene layer
# (scene objects, field tables, scene files) includes only platform/core and
# itself, and platform/core includes only itself, so physics, drawing, assets
# and the SDL services can all build on the scene and never the other way.
# Besides those, a file may include the C++ standard library, nlohmann-json
# and the few system headers listed below.
#
# Included by tests/CMakeLists.txt, it adds the tests; run with -P (as the
# tests do), it checks one folder:
#   cmake -DFOLDER=platform/scene -DALLOWED=platform/core,platform/scene -P layers.cmake
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME platform_scene_includes_only_core_and_scene
    COMMAND ${CMAKE_COMMAND} -DFOLDER=platform/scene -DALLOWED=platform/core,platform/scene
            -P ${CMAKE_CURRENT_LIST_FILE}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  add_test(NAME platform_core_includes_only_core
    COMMAND ${CMAKE_COMMAND} -DFOLDER=platform/core -DALLOWED=platform/core -P ${CMAKE_CURRENT_LIST_FILE}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  return()
endif()
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" ALLOWED "${ALLOWED}")

# System headers that are neither another layer nor a library of ours.
set(SYSTEM_HEADERS cxxabi.h fcntl.h unistd.h)

file(GLOB_RECURSE sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${FOLDER}/*.h ${FOLDER}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no sources found in ${FOLDER} (run from the top of the repository)")
endif()

set(faults)
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      list(APPEND faults "${source}: cannot read \"${line}\"")
      continue()
    endif()
    set(quote ${CMAKE_MATCH_1})
    set(header ${CMAKE_MATCH_2})
    set(ok FALSE)
    if(quote STREQUAL "\"")
      foreach(folder ${ALLOWED})
        if(header MATCHES "^${folder}/[^/]+$")
          set(ok TRUE)
        endif()
      endforeach()
    elseif(NOT header MATCHES "[./]" OR header MATCHES "^nlohmann/" OR header IN_LIST SYSTEM_HEADERS)
      set(ok TRUE)
    endif()
    if(NOT ok)
      if(quote STREQUAL "<")
        list(APPEND faults "${source} includes <${header}>")
      else()
        list(APPEND faults "${source} includes \"${header}\"")
      endif()
    endif()
  endforeach()
endforeach()

list(JOIN ALLOWED ", " allowed_text)
if(faults)
  list(JOIN faults "\n  " fault_text)
  message(FATAL_ERROR "${FOLDER} may include only ${allowed_text}, the standard library and nlohmann-json:\n  "
                      "${fault_text}")
endif()
list(LENGTH sources n)
message(STATUS "${FOLDER}: the includes of ${n} files stay inside ${allowed_text}")
