# Renders the demo loop through the VST3 and through the LV2 bundle, with the
# default settings and with a hard one, and fails unless each pair of renders
# is sample for sample the same.
#
# cmake -DQMHOST=<qmhost> -DVST3=<bundle> -DLV2=<bundle> -DWORK=<folder> -P FormatsAgree.cmake

include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
begin_script(QMHOST VST3 LV2)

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
