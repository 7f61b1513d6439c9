# What is installed, and the Debian package made of it by CPack.
include(GNUInstallDirs)

set(contact "varnelo maintainers <maintainers@users.noreply.c-seed-2e6c3bf4.example>")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/varnelo)

# Debian keeps manual pages and changelogs compressed; -n leaves the time out of the archive.
function(add_compressed name source)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(compress_${name} ALL DEPENDS ${output})
endfunction()
add_compressed(varnelo.1 ${PROJECT_SOURCE_DIR}/man/varnelo.1)
add_compressed(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)

# The copyright file in Debian's machine-readable form, its license text taken from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: varnelo
Upstream-Contact: ${contact}

Files: *
Copyright: 2026 The varnelo authors
License: Expat

License: Expat
 ${license_text}
")

install(TARGETS varnelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/varnelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})

# Package times come from the last commit unless the caller chose them, so two builds of one
# commit give the same package. CPack reads the variable when it runs, from this file.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
    endif()
endif()
set(package_settings ${CMAKE_CURRENT_BINARY_DIR}/package_settings.cmake)
if(source_date_epoch MATCHES "^[0-9]+$")
    file(WRITE ${package_settings}
         "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})\nendif()\n")
else()
    file(WRITE ${package_settings} "")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${package_settings})

set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_CONTACT ${contact})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "varnelo greets the user, prompts in numbered turns and reads one line of
standard input per turn. It checks that the line is valid UTF-8 and echoes
it back exactly as read, its line end included. It takes no options and
reads no configuration. It ends at the end of its input, on a signal, or
with a one-line failure report and exit status 101.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
