# JUCE's modules are compiled once into a static library that every target
# of a kind shares. Modal loops are allowed so that tests and command-line
# tools can pump the message loop; the plug-in itself never runs one.

include(cmake/QuillmoorPlatform.cmake)

# Settings every JUCE library of ours shares on this platform. Debian's JUCE
# decodes FLAC and Ogg Vorbis with the system's libraries, which MinGW lacks;
# the Standalone's audio devices on Windows are the two JUCE provides there.
set(QUILLMOOR_JUCE_PLATFORM_DEFINITIONS)
if(WIN32)
    set(QUILLMOOR_JUCE_PLATFORM_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_WASAPI=1 JUCE_DIRECTSOUND=1)
endif()

# quillmoor_add_juce_library(<name> MODULES <module targets> DEFINITIONS <settings>)
# compiles the modules into <name>; its consumers compile against the same
# module headers and settings. <name>_headers carries only those headers and
# settings, for a library whose users each link the JUCE library they need.
function(quillmoor_add_juce_library name)
    cmake_parse_arguments(arg "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)

    target_link_libraries(${name}
        PRIVATE ${arg_MODULES} quillmoor_image_libs quillmoor_codecs
        PUBLIC juce::juce_recommended_config_flags)

    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            ${QUILLMOOR_JUCE_PLATFORM_DEFINITIONS}
            ${arg_DEFINITIONS})

    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)

    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name}_headers INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_link_libraries(${name}_headers INTERFACE juce::juce_recommended_config_flags)

    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The modules of the plug-in, the framework, the tests and the benchmarks.
quillmoor_add_juce_library(quillmoor_juce
    MODULES
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
        quillmoor_web
    DEFINITIONS
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0)

# JACK devices for the Standalone application on Linux. JUCE loads the JACK
# library when it looks for a server, so nothing links it; only the module's
# own source needs the setting (no header of JUCE's depends on it), and the
# name the application takes as a JACK client. Windows plays through WASAPI
# and DirectSound (above).
if(NOT WIN32)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
        TARGET_DIRECTORY quillmoor_juce
        PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"${QUILLMOOR_JACK_CLIENT_NAME}\"")
endif()

# The audio and DSP modules alone, without any GUI module: the engine, the
# audio core and their tests build against these.
quillmoor_add_juce_library(quillmoor_juce_dsp
    MODULES
        juce::juce_dsp
        quillmoor_web)
