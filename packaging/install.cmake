# Installing the desktop program: the program with its user guide beside it (Help opens the guide
# from the program's own folder), a link on the PATH, a menu entry and an icon. Every path is taken
# under the prefix given at install time (`cmake --install build --prefix P`), not the configured one.
include(GNUInstallDirs)

set(QVR_HELP_FILE ${CMAKE_SOURCE_DIR}/docs/quorvane-help.html)
set(QVR_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/quorvane)

# In the build folder too, so that Help works for the program that scripts/run starts.
add_custom_command(TARGET quorvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QVR_HELP_FILE} $<TARGET_FILE_DIR:quorvane>/)

install(TARGETS quorvane RUNTIME DESTINATION ${QVR_PROGRAM_DIR})
# The program for runs without a window, which the desktop program names when no display can be
# opened; installed when it was built.
install(PROGRAMS $<TARGET_FILE:qvr-batch> DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
install(FILES ${QVR_HELP_FILE} DESTINATION ${QVR_PROGRAM_DIR})

# A relative link, so that the installed tree works wherever it is put.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBDIR must be relative to the prefix")
endif()
file(RELATIVE_PATH QVR_LINK_TARGET /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QVR_PROGRAM_DIR}/quorvane)
# The link and the menu entry are made at install time, when the prefix in use is known.
install(CODE "
  set(QVR_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QVR_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(QVR_LINK_TARGET \"${QVR_LINK_TARGET}\")
  set(QVR_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/quorvane.desktop.in\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/packaging/install_entry.cmake)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
