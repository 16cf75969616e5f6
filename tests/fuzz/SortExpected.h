/* The test side of the sort fuzzer, compiled apart from the target without sanitizers or
   coverage: the oracle's work neither sets the rate nor steers the fuzzer. What order the
   keys have, which mix the library sorts by its scan, and the storage the selection sort
   leaves. */
#ifndef ZORBEL_FUZZ_SORT_EXPECTED_H
#define ZORBEL_FUZZ_SORT_EXPECTED_H

#include <cstdint>
#include <vector>

#include "Interpreter.h"
#include "SortKeyDecoder.h"
#include "SortOracle.h"

namespace fuzz {

/* The slices the literal oracle also sorts: its n^2 fetches stay below this. */
constexpr size_t OracleSlices = 160;

/* Sorts the alphabet by the oracle's comparison (an insertion sort that stops early where
   the keys are not ordered), so that the patterns' orders mean orders of keys. */
void OrderAlphabet(std::vector<KeySpec>* Alphabet, int32_t NoCase);

/* True when the keys are of a mix that the library sorts with the selection sort's own scan,
   n(n-1)/2 comparisons, by the rule its documentation gives: a NaN; longs or floats with
   numeric texts; floats with texts; texts ending in a space with texts holding a byte below
   the space. */
bool TakesTheScan(const std::vector<KeySpec>& Alphabet);

/* True when the oracle's comparison is a total preorder on the whole alphabet. */
bool AlphabetInPreorder(const std::vector<KeySpec>& Alphabet, int32_t NoCase);

/* The storage the selection sort leaves for A, whose slice i has the key Alphabet[KeyOf[i]],
   by the table replay; arrays of up to OracleSlices slices by the literal oracle too, the
   two required to agree (else the target stops). */
std::vector<arrayvariable> ExpectedStorage(const host::Interpreter& Host, const std::vector<KeySpec>& Alphabet,
                                           const std::vector<uint16_t>& KeyOf, const host::HostArray& A,
                                           sortkit::Direction Direction, int32_t NoCase);

}  // namespace fuzz

#endif
