# Sets `variable` to the tracked files whose work tree differs from the last commit, as
# "M path, D path", or to "" where none does. Whatever is made of the commit is named by the work
# tree's version, so each caller refuses a tree that differs, in its own words.
function(list_changed_files git folder variable)
    execute_process(COMMAND ${git} -C ${folder} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${changed}" changed)
    string(REGEX REPLACE "\n *" ", " changed "${changed}")
    set(${variable} "${changed}" PARENT_SCOPE)
endfunction()
