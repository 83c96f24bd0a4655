# What the scripts that test qmhost's command line share (include() it).

# Stops unless every named variable was given with -D, then empties WORK.
function(begin_script)
    foreach(required ${ARGN} WORK)
        if(NOT DEFINED ${required})
            message(FATAL_ERROR "${required} is not set")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${WORK}")
    file(MAKE_DIRECTORY "${WORK}")
endfunction()

# Runs a command that must succeed, and shows what it printed.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message(STATUS "${out}${err}")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}")
    endif()
endfunction()
