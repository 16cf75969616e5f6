# The DLL as a guest in the interpreter's process: the guard that checks every built image
# (tools/check-guest-image.py) run on the real DLL and shown to refuse three bad ones, and the
# load, call and unload cycles (both builds; under wine for the real DLL).
if(WIN32)
  zorbel_guest_check_command(GUEST_CHECK_REAL $<TARGET_FILE:Zorbel34i>)
  add_test(NAME guest_image COMMAND ${GUEST_CHECK_REAL})
  

  foreach(fixture constructor import)
    add_library(guest_${fixture}_fixture SHARED guest/${fixture}_fixture.cpp guest/fixture.def)
    target_compile_definitions(guest_${fixture}_fixture PRIVATE _WIN32_WINNT=0x0600)
    zorbel_guest_dll(guest_${fixture}_fixture)
  endforeach()
  zorbel_guest_check_command(GUEST_CHECK_CTOR $<TARGET_FILE:guest_constructor_fixture>
                             --expect "static constructors present")
  add_test(NAME guest_image_refuses_constructors COMMAND ${GUEST_CHECK_CTOR})
  zorbel_guest_check_command(GUEST_CHECK_IMPORT $<TARGET_FILE:guest_import_fixture>
                             --expect "imports KERNEL32.DLL GetTickCount64")
  add_test(NAME guest_image_refuses_imports COMMAND ${GUEST_CHECK_IMPORT})

  add_library(guest_vista_fixture SHARED guest/vista_fixture.cpp guest/fixture.def)
  zorbel_guest_dll(guest_vista_fixture)
  target_link_options(guest_vista_fixture PRIVATE -Wl,--major-subsystem-version,6)
  zorbel_guest_check_command(GUEST_CHECK_VISTA $<TARGET_FILE:guest_vista_fixture>
                             --expect "asks for Windows 6.0")
  add_test(NAME guest_image_refuses_newer_windows COMMAND ${GUEST_CHECK_VISTA})
endif()

# Load, call and unload, thousands of times, and measure the process around it (label
# guest, not e2e: under valgrind's memcheck of the end-to-end cases it would take minutes).
add_executable(load_cycles load_cycles.cpp)
target_link_libraries(load_cycles PRIVATE zorbelhost GTest::gtest GTest::gtest_main)
add_dependencies(load_cycles Zorbel34i)
zorbel_gtest_cases(load_cycles guest)
