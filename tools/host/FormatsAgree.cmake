# Renders the demo loop through the VST3 and through the LV2 bundle, with the
# default settings and with a hard one, and fails unless each pair of renders
# is sample for sample the same.
#
# cmake -DQMHOST=<qmhost> -DVST3=<bundle> -DLV2=<bundle> -DWORK=<folder> -P FormatsAgree.cmake

foreach(required QMHOST VST3 LV2 WORK)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message(STATUS "${out}${err}")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}")
    endif()
endfunction()

run("${QMHOST}" demo "${WORK}/loop.wav" --seconds 6 --rate 44100)

set(default_settings --compensate)
set(hard_settings --compensate --block 300 --set threshold=8 --set ratio=6 --set attack=2 --set release=3
    --set gain=3 --set eqOn=on --set eqGain=8 --set link=off --set autoFast=on)

foreach(setting default hard)
    foreach(format VST3 LV2)
        run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/${setting}-${format}.wav" ${${setting}_settings})
    endforeach()
    run("${QMHOST}" compare "${WORK}/${setting}-VST3.wav" "${WORK}/${setting}-LV2.wav")
endforeach()
