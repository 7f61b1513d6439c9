# What is installed, the Debian package made of it by CPack, and the release tarball.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

# The maintainer and the long description are debian/control's, so that the package CPack makes
# and the one debhelper makes say the same.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/control control_lines)
set(package_description "")
set(in_description FALSE)
foreach(line IN LISTS control_lines)
    if(line MATCHES "^Maintainer: (.*)$")
        set(contact "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^Description: ")
        set(in_description TRUE)
    elseif(in_description AND line MATCHES "^ (.*)$")
        string(APPEND package_description "${CMAKE_MATCH_1}\n")
    else()
        set(in_description FALSE)
    endif()
endforeach()
string(STRIP "${package_description}" package_description)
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
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
add_compressed(changelog ${changelog})

# The install is the program and its manual page: each distribution places the license and
# its changelog in its own way.
install(TARGETS varnelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/varnelo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Debian package's own: its copyright file, in Debian's machine-readable form (the one that
# debhelper installs too), and the Debian changelog. Only the package below installs them.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir} COMPONENT debian_documents EXCLUDE_FROM_ALL)

# Package times are the changelog's date unless the caller chose them, so that every build of
# the same sources gives the same package. CPack reads this file when it runs, and it stops there,
# naming the Debian packages to install, rather than make a package without its dependencies.
read_changelog_date(${changelog} changelog_date)
set(package_settings ${CMAKE_CURRENT_BINARY_DIR}/package_settings.cmake)
file(WRITE ${package_settings} "\
if(CPACK_INSTALLED_DIRECTORIES)
    message(FATAL_ERROR \"The release tarball is made by the dist target, from the last commit.\")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${changelog_date})
endif()
if(CPACK_GENERATOR STREQUAL \"DEB\")
    find_program(dpkg_shlibdeps dpkg-shlibdeps)
    find_program(file_program file)
    if(NOT dpkg_shlibdeps OR NOT file_program)
        message(FATAL_ERROR \"The Debian package needs dpkg-shlibdeps and file to find its \"
                            \"dependencies: install Debian's dpkg-dev and file.\")
    endif()
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${package_settings})

set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_CONTACT ${contact})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION "${package_description}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack asks dpkg for the architecture, which names the build machine's; a cross build names
# its target's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_STRIP_FILES ON)
# Everything the install writes, and the Debian documents beside it.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                 "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_documents;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The Debian package. CPack makes its folders and files under the caller's umask, and they keep
# those modes in the package; this makes it under 022 always, so that the package is the same
# under any umask.
add_custom_target(deb
    COMMAND sh -c "umask 022 && exec \"$0\" -G DEB" ${CMAKE_CPACK_COMMAND}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Making the Debian package"
    VERBATIM)
add_dependencies(deb varnelo compress_varnelo.1 compress_changelog)

# The release tarball: the committed sources under one top folder, without the build or .git.
# git archive stamps every file with the commit's time and gzip -n leaves its own out, so one
# commit always gives the same bytes.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    set(release_name ${PROJECT_NAME}-${PROJECT_VERSION})
    add_custom_target(dist
        COMMAND sh -c "\"$0\" -C \"$1\" archive --format=tar --prefix=\"$2/\" HEAD | gzip -9 -n > \"$3\""
                ${GIT_EXECUTABLE} ${PROJECT_SOURCE_DIR} ${release_name}
                ${PROJECT_BINARY_DIR}/${release_name}.tar.gz
        COMMENT "Making ${release_name}.tar.gz from the last commit"
        VERBATIM)
endif()

# The static program for machines without a package, as a tarball with SHA256SUMS beside it.
if(VARNELO_STATIC)
    set(binary_name ${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}-linux)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(binary_epoch $ENV{SOURCE_DATE_EPOCH})
    else()
        set(binary_epoch ${changelog_date})
    endif()
    add_custom_target(binary-tarball
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:varnelo> -DSTRIP=${CMAKE_STRIP}
                -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DNAME=${binary_name}
                -DRELEASE=${PROJECT_NAME}-${PROJECT_VERSION} -DEPOCH=${binary_epoch}
                -P ${PROJECT_SOURCE_DIR}/cmake/binary_tarball.cmake
        COMMENT "Making ${binary_name}.tar.gz and SHA256SUMS"
        VERBATIM)
    add_dependencies(binary-tarball varnelo)
endif()
