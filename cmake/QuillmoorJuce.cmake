# JUCE's modules are compiled once into a static library that every target
# of a kind shares. Modal loops are allowed so that tests and command-line
# tools can pump the message loop; the plug-in itself never runs one.

# Debian's JUCE decodes FLAC and Ogg Vorbis with the system's libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLMOOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)

# quillmoor_add_juce_library(<name> MODULES <module targets> DEFINITIONS <settings>)
# compiles the modules into <name>; its consumers compile against the same
# module headers and settings. <name>_headers carries only those headers and
# settings, for a library whose users each link the JUCE library they need.
function(quillmoor_add_juce_library name)
    cmake_parse_arguments(arg "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)

    target_link_libraries(${name}
        PRIVATE ${arg_MODULES} juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::QUILLMOOR_CODECS
        PUBLIC juce::juce_recommended_config_flags)

    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_MODAL_LOOPS_PERMITTED=1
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
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    DEFINITIONS
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0)

# JACK devices for the Standalone application. JUCE loads the JACK library
# when it looks for a server, so nothing links it; only the module's own source
# needs the setting (no header of JUCE's depends on it), and the name the
# application takes as a JACK client.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY quillmoor_juce
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"${QUILLMOOR_JACK_CLIENT_NAME}\"")

# The audio and DSP modules alone, without any GUI module: the engine, the
# audio core and their tests build against these.
quillmoor_add_juce_library(quillmoor_juce_dsp
    MODULES
        juce::juce_dsp
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
