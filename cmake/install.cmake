# make install and cpack -G DEB: the programs in bin/, the default content in
# share/zorbalux/, manual pages, a desktop entry and its icon.
include(GNUInstallDirs)

set(ZL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zorbalux)
# The intro also looks in PROGRAM_DIR/../share/zorbalux, so a staged or
# relocated installation finds its data too.
target_compile_definitions(zorbalux PRIVATE
  ZL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/zorbalux")

install(TARGETS zorbalux rpk difconv dfnconv palconv forge zorbalux-render
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/data/zorbalux.xm ${CMAKE_BINARY_DIR}/data/zorbalux.rpk
  DESTINATION ${ZL_INSTALL_DATA_DIR})
# The content's sources, for building content of one's own with forge.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${ZL_INSTALL_DATA_DIR}/content)
file(GLOB ZL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
install(FILES ${ZL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/zorbalux.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/zorbalux.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zorbalux)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zorbalux crew <crew@zorbalux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual invitation intro, with its demo tools")
set(CPACK_PACKAGE_DESCRIPTION
  "An intro that plays its own XM module and draws 320 x 200 hi-colour scenes in step with it, shown through the display modes of a 1990s PC. With the archive tool rpk, picture, font and palette converters, the content builder forge and the capture tool zorbalux-render.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, fonts-dejavu-core")
include(CPack)
