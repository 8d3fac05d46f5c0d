# Where an installed Ambrix puts its files, as GNUInstallDirs names the folders:
#   bin/                     qob, qob-keygen, qob-certify, ambrix
#   libexec/ambrix/          the self-extracting modules (executables nobody runs from there)
#   share/ambrix/            the manual and the other read-only data
#   share/man/man1/          qob.1
#   share/bash-completion/completions/qob
#   share/applications/      ambrix.desktop
# The programs find their files relative to their own folder (/proc/self/exe), never by a
# path compiled in: the same binaries work in the build tree, under any --prefix and from
# the Debian package. The relative paths below are the only thing the code is told.
include(GNUInstallDirs)

set(QOB_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/ambrix)
set(QOB_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/ambrix)
file(RELATIVE_PATH QOB_MODULES_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/ambrix)
file(RELATIVE_PATH QOB_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/ambrix)

# Copies the HTML manual into <folder>/manual, so that a program built there finds it
# beside itself, as an installed one finds it in the data folder.
function(qob_manual_beside folder)
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/gui/resources/manual/*)
  foreach(page IN LISTS pages)
    get_filename_component(page_name ${page} NAME)
    configure_file(${page} ${folder}/manual/${page_name} COPYONLY)
  endforeach()
endfunction()
