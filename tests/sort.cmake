# Sorting: the documented orders and failures, the differential test against the literal
# selection sort (tests/kit/SortOracle.h), and every small array over a few key alphabets.
# All through the export, in both builds.
zorbel_e2e_test(e2e_sort e2e_sort.cpp)
zorbel_e2e_test(e2e_sort_differential e2e_sort_differential.cpp)
zorbel_e2e_test(e2e_sort_exhaustive e2e_sort_exhaustive.cpp)
# The ranking of the keys against the comparison table, pair by pair (native build).
zorbel_unit_test(unit_sort_rank unit_sort_rank.cpp)
# Both ways to the order (the fast path and the scan) on every family of keys, in adversarial
# orders and around the scan's block sizes, against the oracle (both builds).
zorbel_e2e_test(e2e_sort_paths e2e_sort_paths.cpp)
