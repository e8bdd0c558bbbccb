# Run by `cmake --install` (and CPack): installs the udev rules with the
# path of the pic8prog this install puts in place, under the prefix the
# install is given (P8_UDEV_RULES, P8_BINDIR and P8_DATADIR set before).
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${P8_DATADIR}/pic8prog/udev")
message(STATUS "Installing: ${dir}/60-pic8prog-off.rules")
file(READ "${P8_UDEV_RULES}" rules)
string(REPLACE "RUN+=\"/usr/bin/pic8prog " "RUN+=\"${CMAKE_INSTALL_PREFIX}/${P8_BINDIR}/pic8prog "
  rules "${rules}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/60-pic8prog-off.rules" "${rules}")
