# Embeds files into a target as a JUCE binary-data set. Does nothing when there
# are no files, and tells the code through <DEFINE>=1 when it did.
function(quillmoor_embed target set_name define)
    set(files ${ARGN})
    if(NOT files)
        return()
    endif()
    juce_add_binary_data(${target}_${set_name} NAMESPACE ${set_name} HEADER_NAME ${set_name}.h SOURCES ${files})
    # JUCE encodes the files again only when their list changes; an edited
    # file must be encoded again too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}_${set_name}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${files})
    set_target_properties(${target}_${set_name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target} PRIVATE ${target}_${set_name})
    target_compile_definitions(${target} PRIVATE ${define}=1)
endfunction()
