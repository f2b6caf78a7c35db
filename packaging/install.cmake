# Installing the desktop program: the program with its user guide beside it (Help opens the guide
# from the program's own folder), a link on the PATH, a menu entry and an icon.
include(GNUInstallDirs)

set(QVR_HELP_FILE ${CMAKE_SOURCE_DIR}/docs/quorvane-help.html)
set(QVR_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/quorvane)

# In the build folder too, so that Help works for the program that scripts/run starts.
add_custom_command(TARGET quorvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QVR_HELP_FILE} $<TARGET_FILE_DIR:quorvane>/)

install(TARGETS quorvane RUNTIME DESTINATION ${QVR_PROGRAM_DIR})
install(FILES ${QVR_HELP_FILE} DESTINATION ${QVR_PROGRAM_DIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}\")
  file(CREATE_LINK \"${CMAKE_INSTALL_FULL_LIBDIR}/quorvane/quorvane\"
       \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/quorvane\" SYMBOLIC)")

set(QVR_INSTALLED_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/quorvane)
configure_file(${CMAKE_SOURCE_DIR}/packaging/quorvane.desktop.in ${CMAKE_BINARY_DIR}/quorvane.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
