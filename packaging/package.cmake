# What `cmake --install` puts where, and the Debian package CPack makes of it
# (`cpack -G DEB` in the build directory).

set(RAVLO_PACKAGE_CONTACT "Ravlo maintainers <maintainers@users.noreply.c-seed-2ae22f15.example>"
  CACHE STRING "The package's maintainer, as name <address>")

# Manual pages and the changelog are installed gzipped, as Debian keeps them; -n leaves the
# time and name out of the header, so that the same source gives the same bytes.
find_program(RAVLO_GZIP gzip REQUIRED)
function(ravlo_gzip source destination)
  get_filename_component(name ${source} NAME)
  set(output ${PROJECT_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/gzipped
    COMMAND ${RAVLO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination})
endfunction()

# ravlo_install_manual(docs/NAME.1): a manual page of section 1.
function(ravlo_install_manual page)
  ravlo_gzip(${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# ravlo-gamedir makes a game directory for an installed source port.
install(TARGETS ravlo ravlo-gamedir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
ravlo_install_manual(docs/ravlo.1)
# The example COMSPEC that runs the original DOS games in DOSBox, as the manual names it.
install(PROGRAMS scripts/dosbox-interpreter DESTINATION ${CMAKE_INSTALL_DATADIR}/ravlo)
ravlo_install_manual(docs/ravlo-gamedir.1)
# bash completion for both commands, where bash-completion loads it on demand: its
# completionsdir (pkg-config) when that lies under the install prefix, as for /usr, else the
# same place under the prefix (/usr/local/share/... is on bash-completion's XDG_DATA_DIRS).
set(ravlo_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(ravlo_found_completions bash-completion completionsdir)
  string(LENGTH "${CMAKE_INSTALL_PREFIX}/" prefix_length)
  string(SUBSTRING "${ravlo_found_completions}" 0 ${prefix_length} found_prefix)
  if(found_prefix STREQUAL "${CMAKE_INSTALL_PREFIX}/")
    string(SUBSTRING "${ravlo_found_completions}" ${prefix_length} -1 ravlo_completions)
  endif()
endif()
set(RAVLO_BASH_COMPLETION_DIR ${ravlo_completions}
  CACHE PATH "Where the bash completion files are installed")
install(FILES packaging/bash-completion/ravlo packaging/bash-completion/ravlo-gamedir
  DESTINATION ${RAVLO_BASH_COMPLETION_DIR})
ravlo_gzip(packaging/changelog ${CMAKE_INSTALL_DOCDIR})
# The source ports' switch table and the IWAD rules, which ravlo-gamedir(1) points to.
ravlo_gzip(docs/source-ports.md ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable form, its licence text taken from LICENSE.
file(STRINGS LICENSE license_lines)
set(RAVLO_LICENSE_BODY "")
set(in_body FALSE)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(RAVLO_COPYRIGHT "${CMAKE_MATCH_1}")
    set(in_body TRUE)
  elseif(in_body AND line STREQUAL "")
    if(NOT RAVLO_LICENSE_BODY STREQUAL "")
      string(APPEND RAVLO_LICENSE_BODY " .\n")
    endif()
  elseif(in_body)
    string(APPEND RAVLO_LICENSE_BODY " ${line}\n")
  endif()
endforeach()
string(STRIP "${RAVLO_LICENSE_BODY}" RAVLO_LICENSE_BODY)
set(RAVLO_LICENSE_BODY " ${RAVLO_LICENSE_BODY}")
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog's newest entry and the manuals' headers name the release
# being built. ravlo_check_release(FILE PATTERN HOW...): the line of FILE that file(STRINGS)
# gives with HOW begins as PATTERN says.
function(ravlo_check_release file pattern)
  file(STRINGS ${file} head ${ARGN})
  if(NOT head MATCHES "^${pattern}")
    message(FATAL_ERROR "\"${head}\" does not name the release ${RAVLO_RELEASE}")
  endif()
endfunction()
set(manual_head "\\.TH .* \"Ravlo ${RAVLO_RELEASE}\"")
ravlo_check_release(packaging/changelog "ravlo \\(${RAVLO_RELEASE}\\) " LIMIT_COUNT 1)
ravlo_check_release(docs/ravlo.1 "${manual_head}" LIMIT_COUNT 1)
ravlo_check_release(docs/ravlo-gamedir.1 "${manual_head}" LIMIT_COUNT 1)

set(CPACK_PACKAGE_NAME ravlo)
set(CPACK_PACKAGE_VERSION ${RAVLO_RELEASE})
set(CPACK_PACKAGE_CONTACT "${RAVLO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's games section is for programs in /usr/games; Ravlo is a tool in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chocolate-doom | crispy-doom | dsda-doom, freedoom")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dosbox")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; these lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Ravlo runs in a terminal, also over SSH, as an 80 x 25 colour text screen used
with the keyboard and the mouse. Started in the directory that holds the game,
it asks which game, sets the launch options in a dozen small dialogs (switches,
skill, starting map, turbo scale, network players, a saved game, a
configuration file, demos, extra WADs), builds the game's command line and runs
the game: a source port such as Chocolate Doom, or the DOS game in DOSBox.")
include(CPack)
