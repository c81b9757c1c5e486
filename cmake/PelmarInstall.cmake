# Install layout for Linux (`cmake --install <build> --prefix /usr`):
#   bin/pelmardesk                                   the program
#   lib/pelmardesk/libpelmarcore.so                  its private library
#   lib/udev/rules.d/70-pelmardesk.rules             access to the receivers
#   share/applications/<id>.desktop                  menu entry
#   share/metainfo/<id>.metainfo.xml                 software centre data
#   share/icons/hicolor/<size>/apps/<id>.png         icons
#   share/pelmardesk/translations/qt_en.qm           Qt's English catalogue
#   share/pelmardesk/config/uiConfig/table/*.xml     table layouts
#   share/doc/pelmardesk/                            copyright, change log
#   share/man/man1/pelmardesk.1.gz                   manual page
# Every path is relative to the prefix, so the tree works wherever it is
# unpacked: the program finds its library through a relative RUNPATH and its
# data through ../share/pelmardesk beside its own folder.
include(GNUInstallDirs)

set(PELMAR_APP_ID com.pelmardesk.PelmarDesk)
# The release date of PROJECT_VERSION, for the software centre and the
# package's change log.
set(PELMAR_RELEASE_DATE 2026-12-13)
set(PELMAR_RELEASE_TIME "Sun, 13 Dec 2026 00:00:00 +0000")
set(PELMAR_PACKAGE_MAINTAINER "PelmarDesk <support@pelmardesk.com>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")

# The library is not meant for other programs: it has no stable interface
# and no version, so it lives in a folder of its own, not in the linker's
# search path.
set(PELMAR_PRIVATE_LIBDIR lib/pelmardesk)
set(PELMAR_DATADIR ${CMAKE_INSTALL_DATADIR}/pelmardesk)
set(PELMAR_LINUX_DIR ${CMAKE_SOURCE_DIR}/resources/linux)
set(PELMAR_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/pelmardesk)

set_target_properties(pelmardesk PROPERTIES INSTALL_RPATH "$ORIGIN/../${PELMAR_PRIVATE_LIBDIR}")
install(TARGETS pelmardesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pelmarcore LIBRARY DESTINATION ${PELMAR_PRIVATE_LIBDIR})
# A stripped install (`--strip`, the package) also drops the compilers'
# version notes, as Debian's own packaging does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
        foreach(binary \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:pelmardesk>\"
                \"${PELMAR_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:pelmarcore>\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\")
        endforeach()
    endif()")

install(FILES ${PELMAR_TABLE_CONFIGS} DESTINATION ${PELMAR_DATADIR}/config/uiConfig/table)
# The program's own English texts are compiled into the library; Qt's
# catalogue is a file the build copied from the system.
if(EXISTS ${CMAKE_BINARY_DIR}/translations/qt_en.qm)
    install(FILES ${CMAKE_BINARY_DIR}/translations/qt_en.qm DESTINATION ${PELMAR_DATADIR}/translations)
endif()

# lib/udev/rules.d below the prefix: /usr/lib/udev/rules.d for the package
# (the same folder as /lib/udev/rules.d on a merged /usr), and
# /usr/local/lib/udev/rules.d, which udev also reads, for a local install.
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/70-pelmardesk.rules DESTINATION lib/udev/rules.d)

install(FILES ${PELMAR_LINUX_DIR}/${PELMAR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PELMAR_LINUX_DIR}/${PELMAR_APP_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/linux/${PELMAR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/linux/${PELMAR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/logo/hicolor/${size}x${size}/apps/${PELMAR_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian's documentation: the machine-readable copyright, a change log and
# the manual page, compressed the reproducible way (no name or time stamp in
# the gzip header).
function(pelmar_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    string(REGEX REPLACE "\\.in$" "" name ${name})
    set(configured ${CMAKE_BINARY_DIR}/linux/${name})
    configure_file(${source} ${configured} @ONLY)
    add_custom_command(OUTPUT ${configured}.gz
        COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$1.gz\"" gzip ${configured}
        DEPENDS ${configured}
        VERBATIM)
    add_custom_target(pelmar_gzip_${name} ALL DEPENDS ${configured}.gz)
    install(FILES ${configured}.gz DESTINATION ${destination})
endfunction()
install(FILES ${PELMAR_LINUX_DIR}/copyright DESTINATION ${PELMAR_DOCDIR})
pelmar_install_gzipped(${PELMAR_LINUX_DIR}/changelog.Debian.in ${PELMAR_DOCDIR})
pelmar_install_gzipped(${PELMAR_LINUX_DIR}/pelmardesk.1 ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PELMAR_LINUX_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelmardesk)
