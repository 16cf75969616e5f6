# The fuzzing build: the native 32-bit x86 Linux target, compiled with clang (libFuzzer and
# the sanitizer runtimes for i386 come with clang's runtime package).
include(${CMAKE_CURRENT_LIST_DIR}/linux-i386.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
