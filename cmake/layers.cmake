# The program's libraries, one per folder, with dependencies that point one way only. A
# library may use its own folder and the libraries it names as its dependencies (with what
# those use), nothing else; two checks run at every build hold it to that:
# - its includes: every `#include "folder/file.h"` in its sources and headers names its own
#   folder or the folder of one of those libraries, so that no inline function or constant
#   of another library gets in, where no linker would see it;
# - its symbols: a small program links the whole library (--whole-archive) with its
#   dependencies alone, so that a reference to a symbol of any other library fails to link.

set(RAVLO_LAYER_CHECKS ${CMAKE_CURRENT_LIST_DIR})
# The program every library's symbol check links the library into.
set(RAVLO_LINK_CHECK_MAIN ${PROJECT_BINARY_DIR}/layer_checks/link_check_main.cpp)
file(CONFIGURE OUTPUT ${RAVLO_LINK_CHECK_MAIN} CONTENT "int main() { return 0; }\n")

# ravlo_library(NAME FOLDER folder SOURCES a.cpp... [HEADERS a.h...] [DEPENDS library...]):
# a static library of SOURCES, whose own folder (relative to the top of the source tree) is
# FOLDER, that may use DEPENDS alone.
function(ravlo_library name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;HEADERS;DEPENDS" ${ARGN})
  if(NOT L_SOURCES)  # a library still being written links as an empty one
    set(L_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${L_SOURCES} CONTENT "")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_DEPENDS})

  # The folders it may include from: its own and those of its dependencies, theirs included.
  set(includable ${L_FOLDER})
  foreach(dependency ${L_DEPENDS})
    if(TARGET ${dependency})
      get_target_property(theirs ${dependency} RAVLO_INCLUDABLE)
      if(theirs)
        list(APPEND includable ${theirs})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES includable)
  set_target_properties(${name} PROPERTIES RAVLO_INCLUDABLE "${includable}")

  set(checked)
  foreach(path ${L_SOURCES} ${L_HEADERS})
    file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${path})
    if(NOT file MATCHES "^\\.\\.")  # not a file made by the build
      list(APPEND checked ${file})
    endif()
  endforeach()
  set(check_dir ${PROJECT_BINARY_DIR}/layer_checks)
  file(CONFIGURE OUTPUT ${check_dir}/${name}_includes.cmake CONTENT
"set(LIBRARY ${name})
set(FILES [[${checked}]])
set(INCLUDABLE [[${includable}]])
")
  list(TRANSFORM checked PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE checked_paths)
  add_custom_command(OUTPUT ${check_dir}/${name}_includes.checked
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${check_dir}/${name}_includes.cmake
            -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${check_dir}/${name}_includes.checked
            -P ${RAVLO_LAYER_CHECKS}/check_includes.cmake
    DEPENDS ${checked_paths} ${check_dir}/${name}_includes.cmake
            ${RAVLO_LAYER_CHECKS}/check_includes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${check_dir}/${name}_includes.checked)
  add_dependencies(${name} ${name}_includes)

  add_executable(${name}_link_check ${RAVLO_LINK_CHECK_MAIN})
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  string(JOIN " " dependencies ${L_DEPENDS})
  set_target_properties(${name}_link_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${check_dir}
    CXX_LINKER_LAUNCHER "sh;${RAVLO_LAYER_CHECKS}/link_check.sh;${name};${dependencies}")
endfunction()

# ravlo_layer(NAME DIR [dependency...] [EXCLUDE file...]): the ravlo_library of the *.cpp
# files in DIR (below the current source directory) but those EXCLUDEd, with DIR's headers.
function(ravlo_layer name dir)
  cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
  set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB sources CONFIGURE_DEPENDS ${path}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${path}/*.h)
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${path}/${excluded})
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${path})
  ravlo_library(${name} FOLDER ${folder} SOURCES ${sources} HEADERS ${headers}
                DEPENDS ${L_UNPARSED_ARGUMENTS})
endfunction()
