# Hardening: the boundary checks through the exports (both builds), the dispatcher's delivery
# paths, and the fault sweep over every function (both builds, also under the sanitizers).
zorbel_e2e_test(e2e_arguments e2e_arguments.cpp)
zorbel_unit_test(unit_delivery unit_delivery.cpp)
zorbel_e2e_test(fault_sweep fault_sweep.cpp)
zorbel_unit_test(fault_sweep_platform fault_sweep_platform.cpp)

# The test kit's models (the sort replay, the reference transcriptions) on their own.
zorbel_unit_test(unit_test_kit unit_test_kit.cpp)

# The fuzz targets' seed corpus, replayed without libFuzzer as a regression test.
if(NOT WIN32)
  add_subdirectory(fuzz)
endif()
