# The release facts, each read from the one file that holds it: the version and the date from the
# newest entry of the Debian changelog, the summary from debian/control. Everything else takes
# them from here at configure time, or is held against these files by a test.
set(release_changelog ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/changelog)
set(release_control ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${release_changelog}
                                                               ${release_control})

# The first line, "varnelo (1.0.0) unstable; urgency=medium", gives the version.
file(STRINGS ${release_changelog} release_heading LIMIT_COUNT 1)
if(NOT release_heading MATCHES "^varnelo \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    message(FATAL_ERROR "${release_changelog}: its first line names no version of the form "
                        "'varnelo (1.2.3) unstable; urgency=medium'")
endif()
set(release_version ${CMAKE_MATCH_1})

file(STRINGS ${release_control} release_summary REGEX "^Description: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Description: " "" release_summary "${release_summary}")

# The newest entry's date in seconds since 1970, read from its trailer line
# " -- NAME <ADDRESS>  Sun, 20 Dec 2026 12:00:00 +0000", with neither dpkg nor git: the binary
# tarball is stamped with it wherever it is made.
function(read_release_date variable)
    file(STRINGS ${release_changelog} trailers REGEX "^ -- .*  " LIMIT_COUNT 1)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailers MATCHES
       "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "${release_changelog}: its newest entry has no date of the form "
                            "'Sun, 20 Dec 2026 12:00:00 +0000'")
    endif()
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    set(year ${CMAKE_MATCH_3})
    math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    # Days since 1970-01-01 in the proleptic Gregorian calendar, with years that begin in March
    # so that the leap day comes last.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    math(EXPR epoch "${days} * 86400 + ${seconds_of_day} - ${zone}")
    set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
