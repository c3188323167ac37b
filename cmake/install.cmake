# The desktop entry (named after the application id, as desktops and the autostart entry
# expect) and the application icon.
include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop/mirelo.desktop.in
    ${CMAKE_CURRENT_BINARY_DIR}/generated/${MIRELO_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/generated/${MIRELO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/mirelo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${MIRELO_APP_ID}.svg)
