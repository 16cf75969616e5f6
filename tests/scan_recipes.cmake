# The recipes of scanbench's search (tests/kit/ScanRecipes.h): their text, the keys they
# rebuild, and the scan on real keys of both directions and case modes against the literal
# selection sort (native).
zorbel_unit_test(unit_scan_recipes unit_scan_recipes.cpp)
