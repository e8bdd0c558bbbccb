# What `cmake --install` puts under the prefix, and the Debian package that
# `cpack -G DEB` makes of it.
include(GNUInstallDirs)

install(TARGETS pic8prog pic8prog-trace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The man pages and the changelog go in compressed, as Debian's policy has it
# (gzip -n: the same bytes at every build).
set(P8_GZ ${CMAKE_BINARY_DIR}/gz)
set(P8_GZ_FILES "")
foreach(f man/pic8prog.1 man/pic8prog-trace.1 packaging/changelog)
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${P8_GZ}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${P8_GZ}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${f} > ${P8_GZ}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${f} VERBATIM)
  list(APPEND P8_GZ_FILES ${P8_GZ}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${P8_GZ_FILES})

install(FILES ${P8_GZ}/pic8prog.1.gz ${P8_GZ}/pic8prog-trace.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${P8_GZ}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, where its links look for them.
install(FILES ${CMAKE_SOURCE_DIR}/docs/main-screen.svg ${CMAKE_SOURCE_DIR}/docs/program-run.svg
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The example box definitions.
file(GLOB P8_BOXES ${CMAKE_SOURCE_DIR}/boxes/*.box)
install(FILES ${P8_BOXES} DESTINATION ${CMAKE_INSTALL_DATADIR}/pic8prog/boxes)
install(FILES ${P8_COMPLETIONS}/pic8prog DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${P8_COMPLETIONS}/_pic8prog DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${P8_COMPLETIONS}/pic8prog.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
# The udev rules that switch a box off as its port appears: installed
# inactive, outside udev's own directories; the user links them in. udev
# runs a program with the device's properties for its whole environment, no
# PATH, and looks for a name without a path in /usr/lib/udev: so the rules
# name pic8prog where this install puts it (/usr/bin/pic8prog in the source
# and the Debian package, PREFIX/bin/pic8prog after `make install`).
install(CODE "set(P8_UDEV_RULES \"${CMAKE_SOURCE_DIR}/packaging/udev/60-pic8prog-off.rules\")
  set(P8_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(P8_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_udev_rules.cmake)

# Everything the rules above install, so that `make build` builds what
# `make install` installs.
add_custom_target(installed)
add_dependencies(installed pic8prog pic8prog-trace completions compressed_docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pic8prog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
  "Seed cab01851 maintainers <maintainers@users.noreply.c-seed-cab01851.example>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "programmer for PIC12C508/PIC12C509 chips on a parallel port box")
# CPack indents these lines and marks the blank ones for the control file.
set(CPACK_PACKAGE_DESCRIPTION
"pic8prog is a full-screen terminal program that blank-checks, reads,
programs and verifies Microchip PIC12C508 and PIC12C509 microcontrollers
through a small programmer box on a PC parallel port (Linux ppdev, or
direct port I/O as root). It reads and writes Intel HEX and raw word
images, and ships a simulated box and chip for use without hardware.

pic8prog-trace decodes the port trace that pic8prog writes into the
programming commands, words and pulse widths, and into a Value Change
Dump for a waveform viewer.

The package changes no groups: to use /dev/parport0, join group lp
(sudo usermod -aG lp $USER) and log in again.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
