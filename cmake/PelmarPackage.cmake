# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh
# makes a release build and runs it). It holds what the install rules of
# PelmarInstall.cmake put below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmardesk)
set(CPACK_PACKAGE_VENDOR PelmarDesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PELMAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion for the Pelmar presentation remote")
set(CPACK_PACKAGE_DESCRIPTION
    "PelmarDesk turns the keys of a Pelmar wireless presentation remote into
on-screen tools: a spotlight, a magnifier and a laser pointer that follow
the remote, live subtitles of the speaker, optionally translated, and
recordings of the talk. It lives in the notification area and keeps the
settings of each remote.

A udev rule gives the user at the seat access to the receivers.")
set(CPACK_STRIP_FILES ON)
# Folders the package creates are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME pelmardesk)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELMAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Our own maintainer scripts apply the udev rule. They also replace the
# ldconfig calls CPack would write for a library below /usr/lib, which a
# library in a private folder does not need.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PELMAR_LINUX_DIR}/postinst ${PELMAR_LINUX_DIR}/postrm)
# dpkg-shlibdeps computes the libraries' packages from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private library is found in the package being built, through the
# program's search path; this folder is relative to the package's root.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${PELMAR_PRIVATE_LIBDIR})
# What no binary links and so no computation can see: the CJK font the
# interface is drawn in (its texts are Chinese), and Qt Multimedia's plug-ins,
# which Qt loads at run time for the microphone.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, libqt5multimedia5-plugins")

include(CPack)
