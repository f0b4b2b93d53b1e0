# What an installation of the suite holds beyond the programs and libraries whose folders install
# them, the distribution folder's own component, and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

set(VIRELLA_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/virella)

# Installed programs find libmidiplx.so in the library directory and the suite's private
# libraries beside the drivers, wherever the tree was installed.
foreach(program virella midiplxd pxctl pxsetup pxprefs pxports)
  if(TARGET ${program})
    set_property(TARGET ${program} PROPERTY INSTALL_RPATH
      "$ORIGIN/../${VIRELLA_PRIVATE_LIBDIR};$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
endforeach()
foreach(lib midiplx)
  if(TARGET ${lib})
    set_property(TARGET ${lib} PROPERTY INSTALL_RPATH "$ORIGIN/virella")
  endif()
endforeach()
foreach(lib mmsystem pxmpu pxmqx pxc101 pxc401 pxc444 pxkey pxmtp pxmpc spinctl)
  if(TARGET ${lib})
    set_property(TARGET ${lib} PROPERTY INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

# The tools and the spin-button library, as their folders arrive.
foreach(program pxsetup pxprefs pxports)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET spinctl)
  install(TARGETS spinctl LIBRARY DESTINATION ${VIRELLA_PRIVATE_LIBDIR})
endif()

# Data, icon and menu entry.
install(FILES ${CMAKE_SOURCE_DIR}/data/songs/demo.mid
  DESTINATION ${CMAKE_INSTALL_DATADIR}/virella/songs)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/virella.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/virella.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Debian's documentation files: the copyright and a compressed changelog.
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in
  ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND gzip -n -9 -c ${CMAKE_BINARY_DIR}/packaging/changelog
          > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(virella_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/virella)

# The distribution folder's installer and what it runs on, flat beside INSTALL.INF; made by
# scripts/make-dist.sh, never part of an ordinary installation.
if(TARGET virella-install)
  install(TARGETS virella-install meter virella_platform
    RUNTIME DESTINATION . COMPONENT distribution EXCLUDE_FROM_ALL
    LIBRARY DESTINATION . COMPONENT distribution EXCLUDE_FROM_ALL)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME virella)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Virella developers")
set(CPACK_PACKAGE_CONTACT "Virella developers <virella@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MIDI sequencing suite")
set(CPACK_PACKAGE_DESCRIPTION "Virella is a 64-track MIDI sequencer with its MIDI interface manager
MIDIPLX: a service that owns the clock and the MIDI ports for up to 16
programs at once, port drivers for the ALSA sequencer, JACK and emulated
MIDI interfaces, and a built-in General MIDI synthesizer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://virella.example.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/lib)
# The built-in synthesizer's sound font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# libmidiplx.so lies in the public library directory: the linker cache is refreshed by trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/triggers)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
