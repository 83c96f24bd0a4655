# One static library holds the JUCE modules, compiled once and shared by the
# framework, the plug-in formats, the tests and the benchmarks. Modal loops are
# allowed so that tests and command-line tools can pump the message loop; the
# plug-in itself never runs one.
add_library(quillmoor_juce STATIC)

# Debian's JUCE decodes FLAC and Ogg Vorbis with the system's libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLMOOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)

target_link_libraries(quillmoor_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_cryptography
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::QUILLMOOR_CODECS
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(quillmoor_juce
    PUBLIC
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers compile against the same module headers and settings.
target_include_directories(quillmoor_juce
    INTERFACE $<TARGET_PROPERTY:quillmoor_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quillmoor_juce
    INTERFACE $<TARGET_PROPERTY:quillmoor_juce,COMPILE_DEFINITIONS>)

set_target_properties(quillmoor_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
