# qmhost applies preset files as the plug-in loads them: each of the product's
# checks refuses its kind of bad file with the product's sentence on one line,
# exit status 1 and the output file left as it was; a good preset renders
# sample for sample as the same values given with --set, and so does a knob's
# reading given in place of its dial number.
#
# cmake -DQMHOST=<qmhost> -DVST3=<bundle> -DLV2=<bundle> -DWORK=<folder> -P PresetChecks.cmake

cmake_policy(SET CMP0007 NEW)

include("${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake")
begin_script(QMHOST VST3 LV2)

run("${QMHOST}" demo "${WORK}/loop.wav" --seconds 1 --rate 44100)

set(ext ".hwcorvanecomppreset")
set(settings threshold=8 ratio=6 attack=2 release=3 gain=3 eqOn=1 eqGain=8 link=0 autoFast=1 mix=50)

# A preset as the plug-in saves one, with the settings above.
function(preset_text out root product format)
    set(text "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n")
    string(APPEND text "<${root} program=\"0\" product=\"${product}\" productName=\"${product}\" presetFormat=\"${format}\" presetName=\"hard\">\n")
    foreach(setting ${settings})
        string(REPLACE "=" ";" pair "${setting}")
        list(GET pair 0 id)
        list(GET pair 1 value)
        string(APPEND text "  <PARAM id=\"${id}\" value=\"${value}\"/>\n")
    endforeach()
    string(APPEND text "</${root}>\n")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

preset_text(good HwCorvaneComp HwCorvaneComp 1)
preset_text(other_product OtherComp OtherComp 1)
preset_text(newer HwCorvaneComp HwCorvaneComp 2)
string(REPLACE "value=\"3\"/>\n  <PARAM id=\"gain\"" "value=\"3 ms\"/>\n  <PARAM id=\"gain\"" not_a_number "${good}")
string(SUBSTRING "${good}" 0 300 truncated)
string(REGEX REPLACE " id=\"[A-Za-z]+\"" "" no_ids "${good}")
string(REGEX REPLACE " id=\"([A-Za-z]+)\"" " id=\"old_\\1\"" unknown_ids "${good}")
string(REPEAT "x" 1048577 too_large)

# name | file | content variable (empty: no file) | the sentence after the quoted file name
set(cases
    "extension|hard.xml|good| is not a QM-K7 preset. QM-K7 presets end in .hwcorvanecomppreset."
    "missing|missing${ext}|| could not be found."
    "empty|empty${ext}|nothing| is empty, so it was not loaded."
    "too large|large${ext}|too_large| is too large to be a preset, so it was not loaded."
    "truncated|cut${ext}|truncated| is damaged or incomplete, so it was not loaded."
    "other product|other${ext}|other_product| is a preset for OtherComp, so it was not loaded."
    "newer format|newer${ext}|newer| was saved by a newer version of QM-K7, so it was not loaded."
    "not a number|units${ext}|not_a_number| has a setting that is not a number, so it was not loaded."
    "no settings|noids${ext}|no_ids| has no QM-K7 settings in it, so it was not loaded."
    "no known settings|oldids${ext}|unknown_ids| has no QM-K7 settings in it, so it was not loaded.")
set(nothing "")

# Every case through both formats.
set(untouched "${WORK}/untouched.wav")
set(before "an earlier render")
set(failures "")
foreach(format VST3 LV2)
    foreach(case ${cases})
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 name)
        list(GET fields 1 file)
        list(GET fields 2 content)
        list(GET fields 3 sentence)
        if(content)
            file(WRITE "${WORK}/${file}" "${${content}}")
        endif()
        file(WRITE "${untouched}" "${before}")

        execute_process(COMMAND "${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${untouched}" --preset "${WORK}/${file}"
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
        file(READ "${untouched}" after)
        set(expected "qmhost: \"${file}\"${sentence}\n")
        if(NOT status EQUAL 1)
            string(APPEND failures "${format} ${name}: exit status ${status}, not 1\n")
        endif()
        if(NOT err STREQUAL expected)
            string(APPEND failures "${format} ${name}: said \"${err}\", not \"${expected}\"\n")
        endif()
        if(NOT after STREQUAL before)
            string(APPEND failures "${format} ${name}: the output file was changed\n")
        endif()
        message(STATUS "${format} ${name}: ${status} ${err}")
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()

# The good preset and the same values given with --set, through both formats.
file(WRITE "${WORK}/hard${ext}" "${good}")
list(TRANSFORM settings PREPEND "--set;" OUTPUT_VARIABLE set_arguments)
foreach(format VST3 LV2)
    run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/preset-${format}.wav" --preset "${WORK}/hard${ext}")
    run("${QMHOST}" render "${${format}}" "${WORK}/loop.wav" "${WORK}/set-${format}.wav" ${set_arguments})
    run("${QMHOST}" compare "${WORK}/preset-${format}.wav" "${WORK}/set-${format}.wav")
endforeach()

# Readings at detents in place of dial numbers: threshold 8 reads -13.0 dB,
# ratio 6 reads 10.0:1, release 3 reads 26 ms; and the Mix as it shows, 50 %.
run("${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${WORK}/readings.wav" --preset "${WORK}/hard${ext}"
    --set "threshold=-13 dB" --set "ratio=10:1" --set "Release= 26MS" --set "mix=50 %")
run("${QMHOST}" compare "${WORK}/preset-VST3.wav" "${WORK}/readings.wav")

# A bare number beyond the dial that a detent reads is refused with the reading it may mean.
execute_process(COMMAND "${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${untouched}" --set "Threshold=-13"
    RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "^qmhost: -13 is outside the range of Threshold\\. [^\n]*did you mean .Threshold=-13 dB.\\?\n$")
    message(FATAL_ERROR "a number meant as a reading: ${status} ${err}")
endif()

# A reading no detent shows is refused with the ones they do.
execute_process(COMMAND "${QMHOST}" render "${VST3}" "${WORK}/loop.wav" "${untouched}" --set "threshold=-14 dB"
    RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "-13.0 dB, -15.0 dB")
    message(FATAL_ERROR "an unknown reading: ${status} ${err}")
endif()
