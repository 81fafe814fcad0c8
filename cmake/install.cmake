# Install rules and the Debian package (cpack -G DEB in a release tree;
# VZR_PACKAGE, which needs help2man, makes the manual pages and the package).
#
#   bin/vzr, bin/vzr-sim                the program and the simulated monitor
#   share/vzr/                          the shipped data files (everything in data/):
#                                       the defaults a per-user data folder is filled from
#   share/applications, share/metainfo  menu entry and AppStream metadata
#   share/icons/hicolor                 the icon in each size
#   share/man/man1                      manual pages made from --help
#   share/doc/vzr                       copyright, changelog, README, operator's guide,
#                                       Modbus register map

set(VZR_APP_ID ru.vzr50.vzr)
set(VZR_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# The changelog's newest entry names the version and the release date; it
# must be the project's version, so the two cannot drift apart.
file(STRINGS ${VZR_PACKAGING}/linux/changelog VZR_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REGEX MATCH "^vzr \\(([^)]+)\\)" _ "${VZR_CHANGELOG_HEAD}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/linux/changelog starts with version '${CMAKE_MATCH_1}', "
                      "the project is ${PROJECT_VERSION}: add an entry for it")
endif()
file(STRINGS ${VZR_PACKAGING}/linux/changelog VZR_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${VZR_CHANGELOG_TRAILER}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _month)
math(EXPR _month "${_month} + 1")
string(LENGTH "${CMAKE_MATCH_1}" _dayLength)
set(_day "${CMAKE_MATCH_1}")
if(_dayLength EQUAL 1)
  set(_day "0${_day}")
endif()
if(_month LESS 10)
  set(_month "0${_month}")
endif()
set(VZR_RELEASE_DATE "${CMAKE_MATCH_3}-${_month}-${_day}")
# The same day as seconds since 1970 (days from the civil date), for the
# date of the manual pages.
math(EXPR _y "${CMAKE_MATCH_3}")
math(EXPR _m "${_month}")
math(EXPR _d "${_day}")
if(_m LESS_EQUAL 2)
  math(EXPR _y "${_y} - 1")
  math(EXPR _mp "${_m} + 9")
else()
  math(EXPR _mp "${_m} - 3")
endif()
math(EXPR _era "${_y} / 400")
math(EXPR _yoe "${_y} - ${_era} * 400")
math(EXPR _doy "(153 * ${_mp} + 2) / 5 + ${_d} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR VZR_RELEASE_EPOCH "(${_era} * 146097 + ${_doe} - 719468) * 86400")

if(TARGET vzr)
  install(TARGETS vzr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET vzr-sim)
  install(TARGETS vzr-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Whatever the project ships in data/ is installed, and seeded into the
# per-user folder by the names the program knows.
if(EXISTS ${PROJECT_SOURCE_DIR}/data)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vzr
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

install(FILES ${VZR_PACKAGING}/linux/${VZR_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${VZR_PACKAGING}/linux/${VZR_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${VZR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${VZR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${VZR_PACKAGING}/icons/${VZR_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VZR_APP_ID}.png)
endforeach()
install(FILES ${VZR_PACKAGING}/icons/${VZR_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(VZR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vzr)
install(FILES ${VZR_PACKAGING}/linux/copyright DESTINATION ${VZR_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VZR_DOC_DIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/operator_guide_ru.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/operator_guide_ru.md DESTINATION ${VZR_DOC_DIR})
endif()
# The Modbus register map, which the README and --help point to.
install(FILES ${PROJECT_SOURCE_DIR}/docs/modbus.md DESTINATION ${VZR_DOC_DIR})

# Compressed files carry no time stamp (gzip -n), so that the package's
# bytes depend only on its sources; the manual pages take the release date.
find_program(VZR_GZIP gzip REQUIRED)
set(VZR_DOC_OUT ${PROJECT_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${VZR_DOC_OUT}/changelog.gz
  COMMAND ${VZR_GZIP} -9nc ${VZR_PACKAGING}/linux/changelog > ${VZR_DOC_OUT}/changelog.gz
  DEPENDS ${VZR_PACKAGING}/linux/changelog VERBATIM)
set(VZR_PACKAGE_FILES ${VZR_DOC_OUT}/changelog.gz)
install(FILES ${VZR_DOC_OUT}/changelog.gz DESTINATION ${VZR_DOC_DIR})

# The manual pages and the package are made only where they are asked for
# (VZR_PACKAGE, on in a release tree): there a missing help2man stops the
# configure, since a package without its manual pages fails its own check.
# A NOTFOUND result is searched again at each configure, so a tree
# configured before help2man was installed finds it the next time.
if(VZR_PACKAGE)
  find_program(VZR_HELP2MAN help2man)
  if(NOT VZR_HELP2MAN)
    message(FATAL_ERROR "help2man not found: the manual pages of the package are made with it. "
                        "Install the Debian package help2man (bash scripts/setup.sh does), "
                        "or configure with -DVZR_PACKAGE=OFF for a build without the package.")
  endif()
  foreach(program vzr vzr-sim)
    if(NOT TARGET ${program})
      continue()
    endif()
    if(program STREQUAL "vzr")
      set(summary "companion of the VZR-40/50 quartz-crystal thickness monitor")
    else()
      set(summary "simulated VZR-40/50 thickness monitor on a pseudo-terminal")
    endif()
    set(page ${VZR_DOC_OUT}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VZR_RELEASE_EPOCH}
              ${VZR_HELP2MAN} --no-info --no-discard-stderr --section=1
              --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${VZR_GZIP} -9nf ${page}
      DEPENDS ${program} VERBATIM)
    list(APPEND VZR_PACKAGE_FILES ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
add_custom_target(vzr_package_files ALL DEPENDS ${VZR_PACKAGE_FILES})

# A tree without the manual pages makes no package: cpack finds no
# configuration there (not even one left from when the tree made it).
if(NOT VZR_PACKAGE)
  file(REMOVE ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
  return()
endif()

# The Debian package. Its dependencies are computed by dpkg-shlibdeps from the
# libraries the binaries link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vzr)
set(CPACK_PACKAGE_VENDOR "VZR-50 developers")
set(CPACK_PACKAGE_CONTACT "VZR-50 developers <vzr50-dev@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion of the VZR-40/50 quartz-crystal thickness monitor")
set(CPACK_PACKAGE_DESCRIPTION
    "VZR-50 follows the deposition of multilayer optical coatings at a vacuum
coating plant. It polls the thickness monitor over an RS-232 line ten times
a second, turns the crystal frequency into thickness and rate, draws both on
two plots and keeps the layer program, its files, design imports and a
material library.

The package also holds vzr-sim, a simulated monitor on a pseudo-terminal,
for training and for trying layer programs without a coating run.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The fonts the window's fixed layout is measured with (metric-compatible Arial),
# and the MQTT client library, which the program loads only for live values
# (so dpkg-shlibdeps does not see it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libmosquitto1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
include(CPack)
