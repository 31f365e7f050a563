# cmake -DSETTINGS=file -DROOT=dir -DSTAMP=file -P check_includes.cmake: fails when a file of
# the library that SETTINGS describes (LIBRARY, FILES, INCLUDABLE) includes from a folder
# other than its own and those of its dependencies; touches STAMP when none does.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
set(wrong "")
foreach(file ${FILES})
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    get_filename_component(folder "${included}" DIRECTORY)
    if(NOT folder IN_LIST INCLUDABLE)
      string(APPEND wrong "\n  ${file} includes \"${included}\"")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN INCLUDABLE ", " folders)
  message(FATAL_ERROR
    "${LIBRARY} includes from a folder it must not use:${wrong}\n"
    "It may include only from ${folders}: its own folder and those of the libraries it "
    "depends on (cmake/layers.cmake). Use what those offer, or move what is shared below.")
endif()
file(TOUCH ${STAMP})
