# Run by `cmake --install`: the link bin/quorvane and the menu entry, both under the prefix given at
# install time. The variables QVR_* are set by install.cmake just before.

set(bindir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QVR_BINDIR}")
file(MAKE_DIRECTORY "${bindir}")
file(REMOVE "${bindir}/quorvane")
message(STATUS "Installing: ${bindir}/quorvane -> ${QVR_LINK_TARGET}")
# Relative, so that the installed tree works wherever it is put.
file(CREATE_LINK "${QVR_LINK_TARGET}" "${bindir}/quorvane" SYMBOLIC)

# The entry names the program by its installed path (without DESTDIR, which only stages), quoted
# for the entry's command line so that a prefix with blanks works too.
set(program "${CMAKE_INSTALL_PREFIX}/${QVR_BINDIR}/quorvane")
# Inside the quotes \ " ` $ take a backslash, and every backslash is doubled in the entry's text.
string(REPLACE "\\" "\\\\\\\\" program "${program}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
set(QVR_INSTALLED_PROGRAM "\"${program}\"")
set(appdir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QVR_DATADIR}/applications")
file(MAKE_DIRECTORY "${appdir}")
message(STATUS "Installing: ${appdir}/quorvane.desktop")
configure_file("${QVR_DESKTOP_TEMPLATE}" "${appdir}/quorvane.desktop" @ONLY)
