# `format` rewrites the sources in the project's style; `check-format` fails where one departs.
set(style_sources)
foreach(folder IN ITEMS src tests fuzz bench)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
         ${PROJECT_SOURCE_DIR}/${folder}/*.hpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    list(APPEND style_sources ${folder_sources})
endforeach()
find_program(CLANG_FORMAT clang-format)
if(CLANG_FORMAT)
    add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${style_sources} VERBATIM)
    add_custom_target(check-format COMMAND ${CLANG_FORMAT} --dry-run --Werror ${style_sources}
                      VERBATIM)
endif()
