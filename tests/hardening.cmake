# Hardening: the boundary checks through the exports (both builds), the dispatcher's delivery
# paths, and the fault sweep over every function (both builds, also under the sanitizers).
zorbel_e2e_test(e2e_arguments e2e_arguments.cpp)
zorbel_unit_test(unit_delivery unit_delivery.cpp)
zorbel_e2e_test(fault_sweep fault_sweep.cpp)
zorbel_unit_test(fault_sweep_platform fault_sweep_platform.cpp)

# The fuzz targets' seed corpus, replayed without libFuzzer as a regression test.
if(NOT WIN32)
  foreach(target extender2 query)
    add_executable(fuzz_replay_${target} fuzz/fuzz_${target}.cpp fuzz/replay_main.cpp)
    target_link_libraries(fuzz_replay_${target} PRIVATE zorbel_core zorbelhost)
    target_include_directories(fuzz_replay_${target} PRIVATE ${CMAKE_SOURCE_DIR}/Source ${CMAKE_SOURCE_DIR}/tests/fuzz)
    add_test(NAME fuzz_replay_${target}
             COMMAND fuzz_replay_${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
  endforeach()
endif()
