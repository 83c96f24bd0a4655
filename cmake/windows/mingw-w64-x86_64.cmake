# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the -posix
# compilers, whose C++ library has std::thread and std::mutex). Libraries come
# from the MinGW prefix and from the machine's cache
# (~/.cache/quillmoor/mingw-w64/, or $QUILLMOOR_CACHE/mingw-w64/), where
# scripts/windows-deps.sh builds the ones Debian does not cross-build (libpng,
# libjpeg-turbo, libsodium) once for every checkout. Programs link their C and C++ runtimes
# statically, so they import only system DLLs, and CTest runs them through
# Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMOOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMOOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMOOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLMOOR_MINGW_TRIPLE}-windres)

if(DEFINED ENV{QUILLMOOR_CACHE})
    set(QUILLMOOR_MINGW_DEPS "$ENV{QUILLMOOR_CACHE}/mingw-w64")
else()
    set(QUILLMOOR_MINGW_DEPS "$ENV{HOME}/.cache/quillmoor/mingw-w64")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMOOR_MINGW_TRIPLE} "${QUILLMOOR_MINGW_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE headers, so that a release builds the same bytes twice.
set(quillmoor_mingw_link "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${quillmoor_mingw_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${quillmoor_mingw_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${quillmoor_mingw_link}")
# A Release program carries no symbol table: nothing on Windows reads it, and
# it is a third of the plug-in's size.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

# ctest (and gtest discovery) run the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh")

# GCC does not align the stack beyond 16 bytes on 64-bit Windows, so the
# engine's AVX2 and AVX-512 kernels must not spill with aligned moves: the
# assembler turns every aligned vector move into an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
