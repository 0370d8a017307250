# The Debian package of both programs (cpack -G DEB, in a build configured with
# -DTC_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr): the programs, the manual pages, the
# completion and the documents, laid out as Debian asks, with the manual pages and the
# changelog compressed and the licence as the copyright file.
set(CPACK_PACKAGE_NAME tessmore)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tessmore maintainers <maintainers@tessmore.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of DBF and PBF table files to text and back")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tessmore (English messages) and kolvarin (Russian messages) turn a database\n\
or pattern table file into a fixed-width text table or CSV that any editor\n\
can change, and such a text back into the table, byte for byte. DOS code\n\
pages are read and written as UTF-8 on request.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Directories the package does not own stay root's with the usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(package_files ${CMAKE_BINARY_DIR}/debian-package)
file(MAKE_DIRECTORY ${package_files})
# The changelog of the package, native to Debian, and the manual pages, compressed as policy asks (gzip -n
# keeps no time stamp, so the package is the same on every build).
file(WRITE ${package_files}/changelog
     "tessmore (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Package of tessmore and kolvarin ${PROJECT_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  Sat, 26 Dec 2026 00:00:00 +0000\n")
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(file changelog:${package_files}/changelog
             tessmore.1:${CMAKE_SOURCE_DIR}/man/tessmore.1
             kolvarin.1:${CMAKE_SOURCE_DIR}/man/kolvarin.1
             kolvarin.ru.1:${CMAKE_SOURCE_DIR}/man/kolvarin.ru.1)
  string(REPLACE ":" ";" pair ${file})
  list(GET pair 0 name)
  list(GET pair 1 source)
  add_custom_command(OUTPUT ${package_files}/${name}.gz
                     COMMAND ${GZIP} -9 -n -c ${source} > ${package_files}/${name}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${package_files}/${name}.gz)
endforeach()
add_custom_target(debian_package_files ALL DEPENDS ${compressed})

install(FILES ${package_files}/tessmore.1.gz ${package_files}/kolvarin.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_files}/kolvarin.ru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1
        RENAME kolvarin.1.gz)
install(FILES ${package_files}/changelog.gz DESTINATION ${TC_DOC_DIR})
install(FILES LICENSE DESTINATION ${TC_DOC_DIR} RENAME copyright)

include(CPack)
