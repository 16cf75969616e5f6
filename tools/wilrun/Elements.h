/* The elements of a script's arrays: their kind as the extender reads it, reading and
   writing them as script values, and finding an element by its subscripts. */
#ifndef WILRUN_ELEMENTS_H
#define WILRUN_ELEMENTS_H

#include <cstdint>
#include <vector>

#include "Value.h"

namespace wilrun {

/* The dimensions that count: cDims, taken as 1 when it is 0 (the first size always
   counts) and as 5 at most. */
unsigned CountedDims(const host::HostArray& A);

/* Elements in one slice along dimension Dim (0-based): the product of the later sizes. */
size_t SliceSize(const host::HostArray& A, unsigned Dim);

/* An element's kind read from its type bits as the extender reads them: the string bit
   first, then the long bit, then the float bit; none of the three is no value. */
Kind ElementKind(const arrayvariable& E);

/* The element as a script value. A string element whose handle the store does not know
   reads as a run-time error. */
Value ElementValue(const host::Interpreter& Host, const host::HostArray& A, size_t Index);

/* Gives the element the value: longs, floats and strings (a string of the value's own as a
   new string in the store, a stored one by its handle), or no value. An array cannot be an element, and a string the store refuses leaves the
   element without value: run-time errors. */
void SetElement(host::HostArray& A, size_t Index, const Value& V);

/* Index in storage of the element at these subscripts; a run-time error names a wrong
   count of subscripts or a subscript outside its dimension. */
size_t ElementIndex(const host::HostArray& A, const std::vector<int32_t>& Subscripts);

}  // namespace wilrun

#endif
