# GoogleTest, built from Debian's sources for whichever target this build is for.
set(ZORBEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZORBEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(WIN32)
  # The Win32 thread model's C++ runtime (cmake/mingw-i686.cmake) has no std::mutex, which
  # GoogleTest needs for its Notification alone: gtest-win32/ gives one on a Win32 event,
  # through GoogleTest's own place for port settings, gtest/internal/custom/gtest-port.h.
  # The folder goes before GoogleTest's own, for its sources and for every test.
  foreach(target gtest gtest_main)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(dirs ${target} ${property})
      set_target_properties(${target} PROPERTIES ${property} "${CMAKE_CURRENT_LIST_DIR}/gtest-win32;${dirs}")
    endforeach()
  endforeach()
  target_sources(gtest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gtest-win32/Notification.cpp)
endif()
