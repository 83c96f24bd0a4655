# The Windows build's tests, which CTest runs through Wine (the toolchain's
# emulator): the engine's and the processor's unit tests, which need no
# window, and the Windows VST3 loaded by the Windows qmhost: its checks, and
# its window shot at 100 % and 200 % into windows-shots/. Each test program
# runs once as one CTest test: Wine starts a program in about a second, which
# one start per test case would multiply by hundreds. Under Wine even JUCE's
# message thread needs a display (its hidden window is a window), so CTest
# runs under one (./test.sh --windows provides a virtual one).

# What the build asks of Windows itself: the update platform, the system
# version, the download and presets folders.
add_executable(quillmoor_windows_tests windows/WindowsPlatformTest.cpp)
target_link_libraries(quillmoor_windows_tests PRIVATE quillmoor_update quillmoor_hw_plugin quillmoor_test_support
    quillmoor_warnings)

add_test(NAME windows.engine COMMAND quillmoor_engine_tests --gtest_brief=1)
add_test(NAME windows.processor COMMAND quillmoor_processor_tests --gtest_brief=1)
add_test(NAME windows.platform COMMAND quillmoor_windows_tests --gtest_brief=1)

# The Windows VST3 through the Windows qmhost: the validator's checks, the
# editor's included (run under a display), and the window at two zooms.
set(corvane_vst3 "$<GENEX_EVAL:$<TARGET_PROPERTY:HwCorvaneComp_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
add_test(NAME windows.qmhost_validate COMMAND qmhost validate "${corvane_vst3}")
foreach(zoom 100 200)
    add_test(NAME windows.qmhost_shot_${zoom}
        COMMAND qmhost shot "${corvane_vst3}" "${PROJECT_BINARY_DIR}/windows-shots/editor-${zoom}.png" --zoom ${zoom})
    set_tests_properties(windows.qmhost_shot_${zoom} PROPERTIES PASS_REGULAR_EXPRESSION "^wrote [0-9]+ x [0-9]+ to ")
endforeach()
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/windows-shots")

# The installer made twice (the same bytes), installed silently into a Wine
# prefix of its own, and uninstalled, leaving nothing of ours.
add_test(NAME windows.installer
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/InstallerCheck.sh"
        "${PROJECT_BINARY_DIR}/release/product.env" "${CMAKE_CURRENT_BINARY_DIR}/installer")
set_tests_properties(windows.installer PROPERTIES TIMEOUT 300)

# Renders of the Windows VST3 against the Linux one's, when the Linux build is
# at hand (scripts/build-windows.sh passes build/).
set(QUILLMOOR_LINUX_BUILD "" CACHE PATH "The Linux build whose VST3 and qmhost render the reference")
if(QUILLMOOR_LINUX_BUILD)
    add_test(NAME windows.render_fidelity
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows/FidelityCheck.sh"
            "${QUILLMOOR_LINUX_BUILD}/bin/qmhost"
            "${QUILLMOOR_LINUX_BUILD}/units/hwcorvanecomp/HwCorvaneComp_artefacts/Release/VST3/QM-K7 Corvane Comp.vst3"
            "$<TARGET_FILE:qmhost>" "${corvane_vst3}" "${CMAKE_CURRENT_BINARY_DIR}/fidelity")
    set_tests_properties(windows.render_fidelity PROPERTIES TIMEOUT 900)
endif()
