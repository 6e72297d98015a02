# What an installed KARVO carries besides its executables (desktop entries, file types, icons,
# AppStream data, manual pages, copyright and changelog), and the Debian package that CPack makes from
# these same install rules.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_program(KARVO_GZIP gzip REQUIRED)

set(generated ${PROJECT_BINARY_DIR}/share)
set(KARVO_VERSION ${PROJECT_VERSION})

# The icon at the sizes desktops look for, made from the one 512 x 512 icon at build time.
set(icon_sizes 48 64 128 256)
add_executable(icon_sizes tools/icon_sizes.cpp)
target_link_libraries(icon_sizes PRIVATE Qt6::Gui)
set(icons)
foreach(size ${icon_sizes})
  list(APPEND icons ${generated}/icons/${size}x${size}/apps/karvo.png)
endforeach()
add_custom_command(OUTPUT ${icons}
                   COMMAND icon_sizes ${PROJECT_SOURCE_DIR}/assets/karvo.png ${generated}/icons
                           ${icon_sizes}
                   DEPENDS icon_sizes ${PROJECT_SOURCE_DIR}/assets/karvo.png)

# Manual pages and the changelog with the version filled in, compressed without a time stamp
# so that the same sources give the same files.
set(compressed)
foreach(file docs/man/karvo.1 docs/man/karvo-export.1 assets/changelog)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${generated}/${name} @ONLY)
  add_custom_command(OUTPUT ${generated}/${name}.gz
                     COMMAND ${KARVO_GZIP} -9nkf ${generated}/${name}
                     DEPENDS ${generated}/${name})
  list(APPEND compressed ${generated}/${name}.gz)
endforeach()
file(CREATE_LINK karvo.1.gz ${generated}/karvo-wide.1.gz SYMBOLIC)
configure_file(assets/org.example.karvo.metainfo.xml ${generated}/org.example.karvo.metainfo.xml
               @ONLY)
add_custom_target(karvo_share ALL DEPENDS ${icons} ${compressed})

install(FILES ${PROJECT_SOURCE_DIR}/assets/karvo.desktop ${PROJECT_SOURCE_DIR}/assets/karvo-wide.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/karvo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps)
install(DIRECTORY ${generated}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${generated}/org.example.karvo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The file types of projects and ANSI art, which the desktop entries open; Debian's
# shared-mime-info knows neither. Its trigger updates the database when the package is installed.
install(FILES ${PROJECT_SOURCE_DIR}/assets/karvo.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME karvo.xml)
install(FILES ${generated}/karvo.1.gz ${generated}/karvo-wide.1.gz ${generated}/karvo-export.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/assets/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "KARVO developers <feedback@karvo.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries from dpkg-shlibdeps; what it cannot see: Qt's platform plugins, and a font,
# without which Qt draws no text at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core | fonts-freefont-ttf")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw shaded text-mode pictures (ANSI art)")
# CPack puts the summary first and indents every line of the rest by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KARVO paints pictures of 80 columns by 1000 rows of character cells with
three tools, lighten, darken and paint. Every cell is one of twelve steps
between four colours of the 16-colour text-mode palette, shown as a solid
colour or a code page 437 shade character.
.
The work is kept in a project file with a one-minute autosave, and leaves
the program as an ANSI file for the scene's viewers, as a PNG image and as
UTF-8 text for terminals. karvo-export makes the same files without a
window.")
include(CPack)
