# Installation and the Debian package (scripts/package.sh): the window and
# zelmora-report under /usr/bin, with a desktop entry and an icon.
include(GNUInstallDirs)

install(TARGETS zelmora-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelmora)
if(ZELMORA_WITH_GUI)
    install(TARGETS zelmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES packaging/zelmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/zelmora.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES packaging/zelmora.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

set(CPACK_PACKAGE_NAME zelmora)
set(CPACK_PACKAGE_VENDOR "Zelmora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ROM usage of firmware, unit by unit and routine by routine")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zelmora reads the project file, listing and log of a firmware compiler and shows the "
    "program memory each unit, routine and constant takes, in a window (zelmora) or as "
    "text, CSV, JSON or Markdown reports for build pipelines (zelmora-report).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zelmora.example.org")
set(CPACK_PACKAGE_CONTACT "Zelmora developers <dev@zelmora.example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# Debian 12's names; the t64 names are those of later releases.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0), \
libqt6core6 (>= 6.4) | libqt6core6t64 (>= 6.4), \
libqt6gui6 (>= 6.4) | libqt6gui6t64 (>= 6.4), \
libqt6widgets6 (>= 6.4) | libqt6widgets6t64 (>= 6.4), \
qt6-qpa-plugins, fonts-liberation")
include(CPack)
