# Installing gorvel, and its .deb.
#
#   cmake --install build [--prefix /usr]    the program in games/, its modules in lib/gorvel/,
#                                             the man page, desktop entry, icons and metainfo
#   make deb                                  build/gorvel_<version>_<arch>.deb
#
# The program finds its modules from its own folder through a relative path fixed here, so a
# moved install still finds them; in the build tree they stand beside it.

include(GNUInstallDirs)

set(GORVEL_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, under the prefix")
set(GORVEL_INSTALL_MODULEDIR lib/gorvel CACHE STRING
  "Where the program's modules are installed, under the prefix")
# What a packager names for this release, all in one place: set them with -DGORVEL_MAINTAINER=...
# and the like when configuring. The release date and time go into the man page, the AppStream
# metainfo and the Debian changelog.
set(GORVEL_MAINTAINER "gorvel developers <maintainers@users.noreply.c-seed-71b96bb2.example>"
  CACHE STRING "The .deb's maintainer, and the changelog's author")
set(GORVEL_APP_ID nl.gorvel.gorvel CACHE STRING "The AppStream component id")
set(GORVEL_RELEASE_DATE 2026-12-24 CACHE STRING "This version's release date, YYYY-MM-DD")
set(GORVEL_RELEASE_TIME "Thu, 24 Dec 2026 12:00:00 +0000" CACHE STRING
  "This version's release time as the Debian changelog writes it (RFC 2822)")

function(gorvel_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
gorvel_full_path(games_full "${GORVEL_INSTALL_GAMESDIR}")
gorvel_full_path(modules_full "${GORVEL_INSTALL_MODULEDIR}")
file(RELATIVE_PATH GORVEL_MODULE_DIR "${games_full}" "${modules_full}")
set_property(SOURCE platform/modules.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GORVEL_MODULE_DIR="${GORVEL_MODULE_DIR}")

# One pair of score lists for everyone on the machine, as Debian's games keep them: the
# program set-group-id games opens them with the group first thing and gives the group up.
# Installing as root makes the program so and the lists where they are missing; the .deb's
# maintainer scripts do the same. Off, every player keeps lists of their own.
option(GORVEL_SHARED_SCORES "Install the program set-group-id games, with shared score lists" ON)
set(GORVEL_SHARED_SCORES_DIR /var/games/gorvel CACHE PATH "The folder of the shared score lists")
set(GORVEL_SHARED_DIR "")
if(GORVEL_SHARED_SCORES)
  set(GORVEL_SHARED_DIR "${GORVEL_SHARED_SCORES_DIR}")
endif()
set_property(SOURCE start/info.cpp APPEND PROPERTY COMPILE_DEFINITIONS GORVEL_SHARED_DIR="${GORVEL_SHARED_DIR}")
target_compile_definitions(gorvel PRIVATE GORVEL_SHARED_DIR="${GORVEL_SHARED_DIR}")

# The icon, drawn from the title's letters by a tool of the build.
add_executable(gorvel_icon dist/icon.cpp)
target_include_directories(gorvel_icon PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(gorvel_icon PRIVATE PkgConfig::PNG)
target_compile_options(gorvel_icon PRIVATE ${GORVEL_WARNINGS})
set(icons)
foreach(n 16 32 48 64 128)
  set(icon ${CMAKE_BINARY_DIR}/icons/${n}x${n}/gorvel.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${n}x${n}
    COMMAND gorvel_icon ${n} ${icon}
    DEPENDS gorvel_icon VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${n}x${n}/apps)
endforeach()

configure_file(dist/gorvel.6.in gorvel.6 @ONLY)
configure_file(dist/gorvel.metainfo.xml.in ${GORVEL_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/changelog.in changelog @ONLY)

# Debian keeps its manual pages and changelogs compressed, without a name or time in them.
set(compressed)
foreach(file ${CMAKE_BINARY_DIR}/gorvel.6 ${CMAKE_BINARY_DIR}/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/${name}.z
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/${name}.z
    COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_BINARY_DIR}/${name}.z.gz ${CMAKE_BINARY_DIR}/${name}.gz
    DEPENDS ${file} VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/${name}.gz)
endforeach()

# `game`: the program, its modules and what an install takes along; no tests, no benchmarks.
add_custom_target(game ALL DEPENDS ${icons} ${compressed})
add_dependencies(game gorvel)

install(TARGETS gorvel RUNTIME DESTINATION ${GORVEL_INSTALL_GAMESDIR})
if(GORVEL_SHARED_SCORES)
  # Not while CPack stages the .deb: its files belong to root alone, and the maintainer
  # scripts give the program its group on the system it is installed on.
  install(CODE "
    set(program \"\${CMAKE_INSTALL_PREFIX}/${GORVEL_INSTALL_GAMESDIR}/gorvel\")
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND NOT CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
      execute_process(COMMAND sh \"${CMAKE_SOURCE_DIR}/dist/shared-scores.sh\" \"\${program}\"
        \"${GORVEL_SHARED_SCORES_DIR}\" RESULT_VARIABLE failed)
      if(failed)
        message(WARNING \"gorvel is installed without shared score lists: it takes root and a group games\")
      endif()
    endif()")
endif()
install(FILES ${CMAKE_BINARY_DIR}/gorvel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/gorvel.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${GORVEL_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gorvel)
set(CPACK_PACKAGE_VENDOR "gorvel developers")
set(CPACK_PACKAGE_CONTACT "${GORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mine-clearing puzzle game from the DOS days, in Dutch")
# Lines that start with a blank are kept as they are; an empty line parts paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
Clear a field of mines, gorvels, against the clock: uncover every cell
without a gorvel and flag every gorvel. The DOS game comes back as it was,
on its 80 x 25 colour text screen with its Dutch words.

  * a field of up to 160 x 120 cells, seen through a scrolling window
  * levels: a won round leads at once to a larger field, and the time it
    took is added to the next round's countdown
  * the standard field or a practice field of any size; two difficulties
  * top-40 score lists, a picture of the whole field, the PC speaker's tones
]])
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The maintainer scripts are the package's own, also without shared lists: CPack's would call
# ldconfig, which the modules, private to the program, do not need.
set(GORVEL_SHARED_SCORES_SH "exit 0")
if(GORVEL_SHARED_SCORES)
  if(IS_ABSOLUTE "${GORVEL_INSTALL_GAMESDIR}")
    set(GORVEL_PACKAGED_PROGRAM "${GORVEL_INSTALL_GAMESDIR}/gorvel")
  else()
    set(GORVEL_PACKAGED_PROGRAM "${CPACK_PACKAGING_INSTALL_PREFIX}/${GORVEL_INSTALL_GAMESDIR}/gorvel")
  endif()
  file(READ dist/shared-scores.sh GORVEL_SHARED_SCORES_SH)
  string(STRIP "${GORVEL_SHARED_SCORES_SH}" GORVEL_SHARED_SCORES_SH)
endif()
foreach(script postinst postrm)
  configure_file(dist/${script}.in debian/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Every module of the program (CMakeLists.txt builds it with them all). The desktop entry starts
# the game in its window, and the package recommends the console font the window draws with.
get_property(modules GLOBAL PROPERTY GORVEL_MODULES)
install(TARGETS ${modules} LIBRARY DESTINATION ${GORVEL_INSTALL_MODULEDIR})
add_dependencies(game ${modules})
set(GORVEL_DESKTOP_EXEC "gorvel --window")
set(GORVEL_DESKTOP_TERMINAL false)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
string(APPEND CPACK_PACKAGE_DESCRIPTION
  "\nIt plays in a terminal of at least 80 x 25 characters, or in a window\n"
  "that shows the screen as the VGA drew it.")
configure_file(dist/gorvel.desktop.in gorvel.desktop @ONLY)
include(CPack)

if(GORVEL_TESTS)
  add_test(NAME package.deb
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 300)
endif()
