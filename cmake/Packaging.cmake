# The Debian package: `cpack -G DEB` in a build folder (scripts/test does it in build/release).
# It holds both programs, the man page, the desktop entry, the icons and the AppStream
# metainfo; the package's dependencies come from dpkg-shlibdeps on the programs.
set(CPACK_PACKAGE_NAME twinsift)
set(CPACK_PACKAGE_VENDOR "Orvane Software")
set(CPACK_PACKAGE_CONTACT "Orvane Software <support@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate file finder with a window and a command line")
set(CPACK_PACKAGE_DESCRIPTION
    "Twinsift finds duplicate files under one folder, by file name, by size and CRC-32, \
byte by byte or by MD5 checksum. The window shows the duplicates in groups and can delete, \
copy or move them; twinsift-cli runs the same search from a terminal.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orvane.example/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Packages go under /usr, whatever CMAKE_INSTALL_PREFIX a developer's build has.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
