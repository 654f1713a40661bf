# The Debian package (scripts/package.sh: configure with
# -DCMAKE_INSTALL_PREFIX=/usr, build, then cpack). It holds whatever
# `cmake --install` puts in place; dpkg-shlibdeps reads the linked libraries
# of the programs to write the Depends line, so apt pulls in wxWidgets.
set(CORVANE_PACKAGE_MAINTAINER "Corvane-nlp maintainers <maintainers@corvane-nlp.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

# What Debian's policy asks of a package besides the programs: the copyright
# file, the changelog and the manual pages gzipped (without a time stamp, so
# builds repeat), and the AppStream metadata that lists the program in
# software centres. scripts/check-package.sh runs lintian and appstreamcli
# on the result.
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

function(corvane_gzipped source gzipped)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" gzip ${source} ${gzipped}
    DEPENDS ${source}
    VERBATIM)
endfunction()

corvane_gzipped(${packaging_dir}/changelog ${packaging_out}/changelog.gz)
set(packaging_files ${packaging_out}/changelog.gz)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET corvane-nlp)
  configure_file(${packaging_dir}/corvane-nlp.1.in ${packaging_out}/corvane-nlp.1 @ONLY)
  corvane_gzipped(${packaging_out}/corvane-nlp.1 ${packaging_out}/corvane-nlp.1.gz)
  list(APPEND packaging_files ${packaging_out}/corvane-nlp.1.gz)
  install(FILES ${packaging_out}/corvane-nlp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(metainfo io.github.corvane_nlp.corvane_nlp.metainfo.xml)
  configure_file(${packaging_dir}/${metainfo}.in ${packaging_out}/${metainfo} @ONLY)
  install(FILES ${packaging_out}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
add_custom_target(corvane_packaging_files ALL DEPENDS ${packaging_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-nlp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-growing language memory: train on text and let it write")
# CPack puts the summary in front and indents the lines as dpkg wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvane-nlp trains a variable-order memory of word neurons on a plain-text
corpus, shows its statistics as it grows, saves it as a .mem file, and lets
it write text that starts from a topic word, or passages that lead from a
topic word to a target word.

The package holds the desktop program corvane-nlp (wxWidgets) and the
command-line tool corvane-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
