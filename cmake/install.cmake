# make install and cpack -G DEB: the programs in bin/, the default content in
# share/zorbalux/, manual pages, a desktop entry and its icon.
include(GNUInstallDirs)
# Installing and packaging need only what they install (package_files below),
# not every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/zorbalux)
# The intro also looks in PROGRAM_DIR/../share/zorbalux, so a staged or
# relocated installation finds its data too.
target_compile_definitions(zorbalux PRIVATE
  ZL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/zorbalux")

# The programs installed; package_files below builds the same list.
set(ZL_INSTALLED_PROGRAMS zorbalux rpk difconv dfnconv palconv forge zorbalux-render zorbalux-preview)
install(TARGETS ${ZL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/data/zorbalux.xm ${CMAKE_BINARY_DIR}/data/zorbalux.rpk
  DESTINATION ${ZL_INSTALL_DATA_DIR})
# The content's sources, for building content of one's own with forge.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${ZL_INSTALL_DATA_DIR}/content)
# Manual pages and the Debian changelog compressed as Debian wants them
# (gzip -9n: no name, no time stamp, so the same bytes every build).
file(GLOB ZL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(ZL_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/package_docs)
set(ZL_COMPRESSED "")
foreach(source ${ZL_MAN_PAGES} ${CMAKE_SOURCE_DIR}/docs/debian/changelog)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  add_custom_command(OUTPUT ${ZL_PACKAGE_DOCS}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZL_PACKAGE_DOCS}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${ZL_PACKAGE_DOCS}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND ZL_COMPRESSED ${ZL_PACKAGE_DOCS}/${name}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${ZL_COMPRESSED})
list(FILTER ZL_COMPRESSED INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${ZL_COMPRESSED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZL_PACKAGE_DOCS}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The copyright file: the licence of LICENSE in Debian's machine-readable form.
file(READ ${CMAKE_SOURCE_DIR}/docs/debian/copyright.head ZL_COPYRIGHT)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE ZL_LICENSE)
# Without the title and the copyright line (said above); blank lines as " .".
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" ZL_LICENSE "${ZL_LICENSE}")
string(REGEX REPLACE "\n+$" "" ZL_LICENSE "${ZL_LICENSE}")
string(REPLACE "\n\n" "\n.\n" ZL_LICENSE "${ZL_LICENSE}")
string(REPLACE "\n" "\n " ZL_LICENSE "${ZL_LICENSE}")
string(APPEND ZL_COPYRIGHT " ${ZL_LICENSE}\n")
file(GENERATE OUTPUT ${ZL_PACKAGE_DOCS}/copyright CONTENT "${ZL_COPYRIGHT}")
install(FILES ${ZL_PACKAGE_DOCS}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zorbalux)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/zorbalux.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/zorbalux.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zorbalux)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zorbalux crew <crew@zorbalux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual invitation intro, with its demo tools")
# Lines of at most 80 characters; the package's own release after the version.
set(CPACK_PACKAGE_DESCRIPTION "An intro that plays its own XM module and draws 320 x 200 hi-colour scenes
in step with it, shown through the display modes of a 1990s PC on a stand-in
PC of its own; Escape switches the picture off like an old television set.
The show has flickering light.
.
With the archive tool rpk, picture, font and palette converters, the content
builder forge and the capture tool zorbalux-render (PNG frames, WAV, MP4).")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, fonts-dejavu-core")
include(CPack)

# What `make run` needs (the intro and its content) and what the package holds:
# neither waits for the tests and benchmarks.
add_custom_target(show)
add_dependencies(show zorbalux content)
add_custom_target(package_files)
add_dependencies(package_files show ${ZL_INSTALLED_PROGRAMS} package_docs)
