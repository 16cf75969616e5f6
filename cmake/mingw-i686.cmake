# Cross-compiling the real Zorbel34i.dll with mingw-w64 for 32-bit Windows; the tests run
# under wine, so the same add_test lines serve both builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The Win32 thread model: the posix one links its thread library into every program, and
# that library imports functions of Windows Vista (GetTickCount64 and others), while the
# packaged programs run on Windows 2000 and later.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# The CPU baseline: the P6 (Pentium Pro and every later x86) with x87 floating point, the
# compiler's own default made explicit, so that the DLL runs on every CPU that runs 32-bit
# Windows. Code that uses more (SSE2) checks the CPU first.
set(CMAKE_C_FLAGS_INIT "-march=pentiumpro -mtune=generic -mfpmath=387")
set(CMAKE_CXX_FLAGS_INIT "-march=pentiumpro -mtune=generic -mfpmath=387")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Every Windows program runs under wine, in a session started apart from the caller.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
