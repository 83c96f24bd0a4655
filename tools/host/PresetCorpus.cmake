# Replays the preset fuzz corpus (the inputs that once crashed or trapped
# JUCE's XML reader in the plug-in among them) through qmhost's preset path:
# each file, given the preset extension, is rendered or refused with the
# product's one-line sentence naming it, and none hangs. Leaves in WORK the
# loop and the trap preset that the test qmhost_preset_trap renders.
#
# cmake -DQMHOST=<qmhost> -DVST3=<bundle> -DCORPUS=<folder> -DWORK=<folder> -P PresetCorpus.cmake

include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
begin_script(QMHOST VST3 CORPUS)
run("${QMHOST}" demo "${WORK}/loop.wav" --seconds 1 --rate 44100)

# A processing instruction followed by text inside an element: JUCE's reader
# loops on it for ever.
file(WRITE "${WORK}/trap.hwcorvanecomppreset"
    "<HwCorvaneComp product=\"HwCorvaneComp\" presetFormat=\"1\"><a><?x?>b</a></HwCorvaneComp>")

file(GLOB inputs "${CORPUS}/*")
set(failures "")
foreach(input ${inputs})
    get_filename_component(name "${input}" NAME)
    set(preset "${WORK}/${name}.hwcorvanecomppreset")
    configure_file("${input}" "${preset}" COPYONLY)

    execute_process(COMMAND "${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${WORK}/${name}.wav" --preset "${preset}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
    message(STATUS "${name}: ${status} ${err}")
    if(NOT status MATCHES "^[01]$")
        string(APPEND failures "${name}: ended with ${status}\n")
    elseif(status EQUAL 1 AND NOT err MATCHES "^qmhost: \"${name}\\.hwcorvanecomppreset\" [^\n]*\n$")
        string(APPEND failures "${name}: refused without the product's one-line sentence: ${err}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
