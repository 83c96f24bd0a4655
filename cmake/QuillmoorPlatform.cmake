# The libraries the build takes from the system, as one target each, so that
# the rest of the build names them alike on Linux and on Windows:
#   quillmoor_image_libs   zlib, libpng and libjpeg, which Debian's JUCE leaves out
#   quillmoor_codecs       FLAC and Ogg Vorbis for JUCE's audio formats
#   quillmoor_web          the HTTP client JUCE's WebInputStream uses
#   quillmoor_sodium       libsodium (signature, hash, random numbers)
# On Windows the image libraries and libsodium come from the prefix that
# scripts/windows-deps.sh builds, zlib from Debian's MinGW package, and the
# web client is the system's own (WinINet); FLAC and Ogg are switched off,
# which the product does not need.
find_package(PkgConfig QUIET)

add_library(quillmoor_image_libs INTERFACE)
add_library(quillmoor_codecs INTERFACE)
add_library(quillmoor_web INTERFACE)
add_library(quillmoor_sodium INTERFACE)

if(WIN32)
    # Static archives only (the platform module would prefer import libraries):
    # libz.dll.a would make the plug-in need a DLL that Windows does not have.
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(quillmoor_image_libs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    target_compile_definitions(quillmoor_codecs INTERFACE JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

    find_path(QUILLMOOR_SODIUM_INCLUDE sodium.h REQUIRED)
    find_library(QUILLMOOR_SODIUM_LIBRARY sodium REQUIRED)
    target_include_directories(quillmoor_sodium INTERFACE "${QUILLMOOR_SODIUM_INCLUDE}")
    # advapi32 has the system random source libsodium draws from.
    target_link_libraries(quillmoor_sodium INTERFACE "${QUILLMOOR_SODIUM_LIBRARY}" advapi32)
    target_compile_definitions(quillmoor_sodium INTERFACE SODIUM_STATIC=1)
else()
    pkg_check_modules(QUILLMOOR_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
    pkg_check_modules(QUILLMOOR_SODIUM REQUIRED IMPORTED_TARGET libsodium)
    target_link_libraries(quillmoor_image_libs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(quillmoor_codecs INTERFACE PkgConfig::QUILLMOOR_CODECS)
    target_link_libraries(quillmoor_web INTERFACE juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    target_link_libraries(quillmoor_sodium INTERFACE PkgConfig::QUILLMOOR_SODIUM)
endif()
