# The side-chain input of the VST3 and the LV2 bundle: both list it, with
# EXT SC off a key changes nothing, on it changes the output the same way in
# both formats, and a key of another rate or length is refused in one line.
#
# cmake -DQMHOST=<qmhost> -DVST3=<bundle> -DLV2=<bundle> -DWORK=<folder> -P SideChain.cmake

include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
begin_script(QMHOST VST3 LV2)

# Runs a command that must fail, printing exactly one line that matches the pattern.
function(refused pattern)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "^qmhost: ${pattern}\n$")
        message(FATAL_ERROR "not refused as expected (${status}): ${out}${err}")
    endif()
endfunction()

# Both formats list the side-chain input; a host routes it when it wants a key.
foreach(format VST3 LV2)
    execute_process(COMMAND "${QMHOST}" info "${${format}}" RESULT_VARIABLE status OUTPUT_VARIABLE info ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT info MATCHES "\n  inputs     Input \\(stereo\\), Side Chain \\(stereo[,)]")
        message(FATAL_ERROR "${format} does not list its side-chain input:\n${info}${err}")
    endif()
endforeach()

run("${QMHOST}" demo "${WORK}/loop.wav" --seconds 4 --rate 44100)
run("${QMHOST}" demo "${WORK}/other-rate.wav" --seconds 4 --rate 48000)
run("${QMHOST}" demo "${WORK}/short.wav" --seconds 2 --rate 44100)
# The key: the loop driven hard through the unit, as loud and as long as a kick track.
run("${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${WORK}/key.wav" --compensate --set gain=11)

set(compressing --compensate --set threshold=8 --set ratio=5)
foreach(format VST3 LV2)
    run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/plain-${format}.wav" ${compressing})
    run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/off-${format}.wav" ${compressing}
        --sidechain "${WORK}/key.wav")
    run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/keyed-${format}.wav" ${compressing}
        --sidechain "${WORK}/key.wav" --set sideChain=on)
    run("${QMHOST}" compare "${WORK}/plain-${format}.wav" "${WORK}/off-${format}.wav")
    execute_process(COMMAND "${QMHOST}" compare "${WORK}/plain-${format}.wav" "${WORK}/keyed-${format}.wav"
                    RESULT_VARIABLE same OUTPUT_QUIET ERROR_QUIET)
    if(same EQUAL 0)
        message(FATAL_ERROR "${format}: the key changed nothing with EXT SC on")
    endif()
endforeach()
run("${QMHOST}" compare "${WORK}/keyed-VST3.wav" "${WORK}/keyed-LV2.wav")

refused("The side-chain file runs at 48000 Hz and the input at 44100 Hz; both must have the same rate\\."
    "${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${WORK}/x.wav" --sidechain "${WORK}/other-rate.wav")
refused("The side-chain file has 88200 frames and the input 176400; both must be the same length\\."
    "${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${WORK}/x.wav" --sidechain "${WORK}/short.wav")
