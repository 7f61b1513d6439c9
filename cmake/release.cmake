# The release facts, each read from the one file that holds it: the version and the date from the
# newest entry of the Debian changelog, the summary from debian/control. Everything else takes
# them from here at configure time, or is held against these files by a test.
# The release files name another changelog, the commit's own.
if(NOT release_changelog)
    set(release_changelog ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/changelog)
endif()
set(release_control ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_changelog}
                                                               ${release_control})

# The first line, "varnelo (1.0.0-1) unstable; urgency=medium", gives the upstream version and
# Debian's revision of it.
file(STRINGS ${release_changelog} release_heading LIMIT_COUNT 1)
if(NOT release_heading MATCHES
   "^varnelo \\(([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9A-Za-z.+~]+)\\) ([A-Za-z0-9.-]+)")
    message(FATAL_ERROR "${release_changelog}: its first line names no version of the form "
                        "'varnelo (1.2.3-1) unstable; urgency=medium'")
endif()
set(release_version ${CMAKE_MATCH_1})
set(release_debian_version ${CMAKE_MATCH_1}-${CMAKE_MATCH_2})
# UNRELEASED between releases; the release files refuse it.
set(release_distribution ${CMAKE_MATCH_3})

file(STRINGS ${release_control} release_summary REGEX "^Description: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Description: " "" release_summary "${release_summary}")

# The newest entry's date in seconds since 1970, read from its trailer line
# " -- NAME <ADDRESS>  Sun, 20 Dec 2026 12:00:00 +0000" by GNU date, without dpkg or git: the
# binary tarball is stamped with it wherever it is made.
function(read_release_date variable)
    file(STRINGS ${release_changelog} trailers REGEX "^ -- .*  " LIMIT_COUNT 1)
    if(NOT trailers MATCHES
       "  ([A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9]+:[0-9]+:[0-9]+ [+-][0-9][0-9][0-9][0-9])$")
        message(FATAL_ERROR "${release_changelog}: its newest entry has no date of the form "
                            "'Sun, 20 Dec 2026 12:00:00 +0000'")
    endif()
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
