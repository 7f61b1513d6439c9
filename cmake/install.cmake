# What is installed, and the two things made of it: the release tarball (dist) and the static
# program's tarball (binary-tarball). The Debian packages are packaging/debian-chroot's.
include(GNUInstallDirs)

# The install is the program and its manual page, compressed as distributions keep it (-n leaves
# the time out of the archive). Each distribution places the license and its changelog its own
# way.
set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/varnelo.1.gz)
add_custom_command(OUTPUT ${manual_page}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/varnelo.1 > ${manual_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/varnelo.1
    VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${manual_page})
install(TARGETS varnelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(release_name ${PROJECT_NAME}-${PROJECT_VERSION})

# The release tarball: the committed sources under one top folder, without the build or .git.
# git archive stamps every file with the commit's time and gzip -n leaves its own out, so one
# commit always gives the same bytes. tar and gzip are execute_process's own pipeline, so that a
# failed git archive fails the target instead of leaving a short tarball.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    add_custom_target(dist
        COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DNAME=${release_name} -DOUTPUT=${PROJECT_BINARY_DIR}/${release_name}.tar.gz
                -P ${PROJECT_SOURCE_DIR}/cmake/release_tarball.cmake
        COMMENT "Making ${release_name}.tar.gz from the last commit"
        VERBATIM)
endif()

# The static program for machines without a package, as a tarball with SHA256SUMS beside it,
# stamped with the changelog's date unless the caller chose one. It is named by the table of
# processors.
if(VARNELO_STATIC)
    set(binary_name ${release_name}-${processor_tarball}-linux)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(binary_epoch $ENV{SOURCE_DATE_EPOCH})
    else()
        read_release_date(binary_epoch)
    endif()
    add_custom_target(binary-tarball
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:varnelo> -DSTRIP=${CMAKE_STRIP}
                -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -DNAME=${binary_name}
                -DRELEASE=${release_name} -DEPOCH=${binary_epoch}
                -P ${PROJECT_SOURCE_DIR}/cmake/binary_tarball.cmake
        COMMENT "Making ${binary_name}.tar.gz and SHA256SUMS"
        VERBATIM)
    add_dependencies(binary-tarball varnelo)
endif()
