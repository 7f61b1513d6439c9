# Makes the binary tarball of a static program, for machines without a package, and SHA256SUMS
# beside it. Run by the binary-tarball target as a script, with
#   -DPROGRAM= -DSTRIP= -DCOMPILER= -DSOURCE_DIR= -DOUTPUT_DIR= -DNAME= -DRELEASE= -DEPOCH=
# The tarball is one folder NAME/ of files with fixed modes, its entries sorted and owned by 0:0,
# every time EPOCH and gzip told to leave its own out: the same sources give the same bytes.
set(stage ${OUTPUT_DIR}/binary-tarball)
set(folder ${stage}/${NAME})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${folder})

execute_process(COMMAND ${STRIP} --strip-all -o ${folder}/varnelo ${PROGRAM}
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${folder}/varnelo PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(file IN ITEMS LICENSE README.md man/varnelo.1)
    file(COPY ${SOURCE_DIR}/${file} DESTINATION ${folder}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# glibc is linked in, so its license and the way to its source travel with the program. The C
# library is the one the compiler links; where Debian's package database says whose it is, the
# note names that package, and elsewhere glibc's own release, which the library's headers name.
execute_process(COMMAND ${COMPILER} -print-file-name=libc.a OUTPUT_VARIABLE libc
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(REAL_PATH ${libc} libc)
find_program(dpkg_query dpkg-query)
if(dpkg_query)
    execute_process(COMMAND ${dpkg_query} --search ${libc} OUTPUT_VARIABLE owner
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(dpkg_query AND status EQUAL 0 AND owner MATCHES "^([^:]+(:[a-z0-9]+)?): ")
    set(package ${CMAKE_MATCH_1})
    execute_process(COMMAND ${dpkg_query} --show
                            "--showformat=\${Version}\\n\${source:Package}\\n\${source:Version}"
                            ${package}
                    OUTPUT_VARIABLE versions COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" versions "${versions}")
    list(GET versions 0 version)
    list(GET versions 1 source)
    list(GET versions 2 source_version)
    execute_process(COMMAND ${dpkg_query} --show "--showformat=\${Built-Using}" ${package}
                    OUTPUT_VARIABLE built_using COMMAND_ERROR_IS_FATAL ANY)
    # A cross toolchain's C library is packaged from glibc's binaries by another source package,
    # which names the glibc it holds in Built-Using.
    if(built_using MATCHES "(^|, )glibc \\(= ([^)]+)\\)")
        set(source glibc)
        set(source_version ${CMAKE_MATCH_2})
    endif()
    set(origin "as Debian ships it: the
package ${package}, version ${version}, which holds the C library of Debian's source
package ${source}, version ${source_version}")
    set(where "that Debian source
package: `apt-get source ${source}=${source_version}` on Debian, or
https://snapshot.debian.org/package/${source}/${source_version}/")
else()
    execute_process(COMMAND ${COMPILER} -dM -E -include features.h -x c /dev/null
                    OUTPUT_VARIABLE macros COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "#define __GLIBC__ ([0-9]+)" major "${macros}")
    set(major ${CMAKE_MATCH_1})
    string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" minor "${macros}")
    set(minor ${CMAKE_MATCH_1})
    set(origin "release ${major}.${minor}, as
the C library ${libc} declares it")
    set(where "that release of glibc:
https://ftp.gnu.org/gnu/glibc/glibc-${major}.${minor}.tar.xz, with whatever changes the
distribution that built ${libc} made to it.")
endif()
# Debian's copy of the license text, or the one glibc's own packages install elsewhere.
find_file(lgpl NAMES LGPL-2.1 COPYING.LIB
          PATHS /usr/share/common-licenses /usr/share/licenses/glibc NO_DEFAULT_PATH)
if(NOT lgpl)
    message(FATAL_ERROR "The text of the LGPL 2.1 is in neither /usr/share/common-licenses "
                        "nor /usr/share/licenses/glibc: install your distribution's copy.")
endif()
file(COPY_FILE ${lgpl} ${folder}/LGPL-2.1)
file(CHMOD ${folder}/LGPL-2.1 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(WRITE ${folder}/GLIBC "\
varnelo is linked statically with the GNU C Library (glibc) ${origin}.

glibc is free software under the GNU Lesser General Public License, version 2.1 or
later, whose text is in LGPL-2.1 beside this file. Its source is ${where}

varnelo's own sources are its release tarball, ${RELEASE}.tar.gz.
")
file(CHMOD ${folder}/GLIBC PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

set(tarball ${NAME}.tar.gz)
# A pipeline of execute_process's own, so that a failure of tar is as fatal as one of gzip.
execute_process(
    COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime=@${EPOCH}
            -C ${stage} -c ${NAME}
    COMMAND gzip -9 -n
    OUTPUT_FILE ${OUTPUT_DIR}/${tarball}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND sha256sum ${tarball} WORKING_DIRECTORY ${OUTPUT_DIR}
                OUTPUT_FILE ${OUTPUT_DIR}/SHA256SUMS COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage})
