# The built LV2 bundle as LV2's own tools read it: lv2_validate finds no error
# in its description, lilv sees the side-chain inputs as a side chain a host
# may leave unconnected, and a host sees one bypass, the designated port.
#
# cmake -DQMHOST=<qmhost> -DLV2=<bundle> -DURI=<plug-in URI> -DWORK=<folder> -P Lv2Checks.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../host/ScriptSupport.cmake")
begin_script(QMHOST LV2 URI)

# LV2's validator takes no path with spaces, which the bundle's name has.
file(COPY "${LV2}/" DESTINATION "${WORK}/qm-k7.lv2")
file(GLOB turtle "${WORK}/qm-k7.lv2/*.ttl")
execute_process(COMMAND lv2_validate ${turtle} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" MATCHES "Found 0 errors")
    message(FATAL_ERROR "lv2_validate (${status}):\n${out}${err}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "LV2_PATH=${WORK}" lv2info "${URI}"
    RESULT_VARIABLE status OUTPUT_VARIABLE info ERROR_VARIABLE err)
string(REPLACE "\n\tPort " ";" ports "${info}")
set(marked "")
foreach(port IN LISTS ports)
    if(port MATCHES "lv2core#isSideChain" AND port MATCHES "lv2core#connectionOptional" AND port MATCHES "^([0-9]+):")
        list(APPEND marked ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT status EQUAL 0 OR NOT marked STREQUAL "2;3")
    message(FATAL_ERROR "ports 2 and 3 are not a side chain a host may leave unconnected (${status}):\n${info}${err}")
endif()

execute_process(COMMAND "${QMHOST}" info "${WORK}/qm-k7.lv2" RESULT_VARIABLE status OUTPUT_VARIABLE info ERROR_VARIABLE err)
string(REGEX MATCHALL "\n  [^ ]+ +Bypass " bypasses "${info}")
list(LENGTH bypasses count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1 OR NOT info MATCHES "\n  sym:enabled +Bypass [^\n]*\\(the host's bypass\\)")
    message(FATAL_ERROR "not one bypass, the designated port (${status}):\n${info}${err}")
endif()
