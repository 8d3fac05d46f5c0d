# The installed files that belong to no single program (the man page, the bash
# completion, the desktop entry), the self-extracting modules, and the Debian package
# made from the same install rules by CPack (cpack -G DEB in a build folder).

# Debian keeps man pages compressed; gzip -n leaves out the time, so a rebuild gives the
# same bytes.
set(QOB_MAN_PAGE ${CMAKE_BINARY_DIR}/man/qob.1.gz)
add_custom_command(OUTPUT ${QOB_MAN_PAGE}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                   COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/resources/man/qob.1' > '${QOB_MAN_PAGE}'"
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/man/qob.1
                   VERBATIM)
add_custom_target(qob_man_page ALL DEPENDS ${QOB_MAN_PAGE})
install(FILES ${QOB_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/qob
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(QOB_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ambrix.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/ambrix-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ambrix.xml)
endif()

# The modules are executables, but nobody runs them from where they are installed: the
# archiver copies one in front of an archive. So they go to libexec, not to bin/.
foreach(module qob_sfx_basic qob_sfx_zip)
  if(TARGET ${module})
    install(TARGETS ${module} RUNTIME DESTINATION ${QOB_INSTALL_MODULE_DIR})
  endif()
endforeach()

# Who answers for the package: the Maintainer field, and the contact in the copyright
# file and the changelog. A build for distribution sets its own.
set(QOB_PACKAGE_MAINTAINER "Ambrix developers <ambrix@localhost>"
    CACHE STRING "Name and address in the Debian package's Maintainer field")

# What Debian wants beside every package's files: the copyright in its machine-readable
# form and the changelog, gzip'ed as the man page is, so a rebuild gives the same bytes.
# The repository states no licence, so the copyright says "All rights reserved".
set(QOB_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ambrix)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian
               @ONLY)
set(QOB_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${QOB_DEBIAN_CHANGELOG}
                   COMMAND sh -c "gzip -9n -c '${CMAKE_BINARY_DIR}/debian/changelog.Debian' > '${QOB_DEBIAN_CHANGELOG}'"
                   DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
                   VERBATIM)
add_custom_target(qob_debian_changelog ALL DEPENDS ${QOB_DEBIAN_CHANGELOG})
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${QOB_DEBIAN_CHANGELOG} DESTINATION ${QOB_PACKAGE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ambrix)
set(CPACK_PACKAGE_VENDOR "Ambrix")
set(CPACK_PACKAGE_CONTACT "${QOB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QOB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archiver for QOB and ZIP archives, console and desktop")
# The long description under the summary line; CPack indents its lines and marks the
# empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ambrix makes, tests, lists and extracts QOB archives (solid, encrypted, in
volumes, with recovery records, authenticity blocks and self-extracting modules)
and ZIP archives, and reads CAB, ARJ and LZH archives through their tools.

The package holds the console archiver qob, the key tools qob-keygen and
qob-certify, and the window program ambrix.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from dpkg-shlibdeps, which reads what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools through which CAB, ARJ and LZH archives are read and made; ZIP and QOB need
# none of them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cabextract, gcab, arj, lhasa")
include(CPack)
