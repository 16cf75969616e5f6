/* Array elements as script values, and their addresses by subscripts. */
#include "Elements.h"

#include <string>

#include "Errors.h"

namespace wilrun {

// Maps between script values and the flat storage of a host array. ElementIndex turns subscripts
// into one storage index, which ElementValue and SetElement then take without checking it
// themselves. CountedDims is the shared rule for how many sizes matter, so that SliceSize and
// ElementIndex agree on the layout. Failures are thrown through RuntimeError.
unsigned CountedDims(const host::HostArray& A) {
    if (A.CDims == 0) return 1;
    return A.CDims < 5 ? A.CDims : 5;
}

// With sizes 2, 3 and 4, a slice along dimension 0 has 3 * 4 = 12 elements, and one along the last
// dimension has 1, as the loop does not run.
size_t SliceSize(const host::HostArray& A, unsigned Dim) {
    size_t Size = 1;
    for (unsigned d = Dim + 1; d < CountedDims(A); ++d) Size *= A.WDim[d];
    return Size;
}

Kind ElementKind(const arrayvariable& E) {
    if (E.Ainittype & WIL_STRING) return Kind::String;
    if (E.Ainittype & WIL_LONG) return Kind::Long;
    if (E.Ainittype & WIL_FLOAT) return Kind::Float;
    return Kind::None;
}

Value ElementValue(const host::Interpreter& Host, const host::HostArray& A, size_t Index) {
    const arrayvariable& E = A[Index];
    switch (ElementKind(E)) {
    case Kind::String: {
        const std::string* Text = Host.StringOf(E.Astrptr);
        if (!Text) RuntimeError("element holds unknown string handle " + std::to_string(E.Astrptr));
        return Value::OfStored(Text, E.Astrptr);
    }
    case Kind::Long: return Value::OfLong(E.Ax);
    case Kind::Float: return Value::OfFloat(E.Aflt);
    default: return Value();
    }
}

void SetElement(host::HostArray& A, size_t Index, const Value& V) {
    switch (V.Type) {
    case Kind::Long: A.SetLong(Index, V.Long); break;
    case Kind::Float: A.SetFloat(Index, V.Float); break;
    case Kind::String:
        if (V.Stored) {
            A.SetStored(Index, V.Handle);
            break;
        }
        A.SetString(Index, V.Text);
        // A handle of 0 after SetString means the store refused the text. The element is cleared
        // before the error, because RuntimeError does not return.
        if (A[Index].Astrptr != 0) break;
        A.SetNone(Index);
        RuntimeError(host::StoreFullText(V.Text.size()));
    case Kind::None: A.SetNone(Index); break;
    case Kind::Array: RuntimeError("an array cannot be an element of an array");
    }
}

size_t ElementIndex(const host::HostArray& A, const std::vector<int32_t>& Subscripts) {
    const unsigned Dims = CountedDims(A);
    // The counts must match before the loop, which reads one subscript for each dimension.
    if (Subscripts.size() != Dims)
        RuntimeError("the array has " + std::to_string(Dims) + " dimension" +
                     (Dims == 1 ? "" : "s") + ", " + std::to_string(Subscripts.size()) +
                     " subscript" + (Subscripts.size() == 1 ? "" : "s") + " given");
    size_t Index = 0;
    for (unsigned d = 0; d < Dims; ++d) {
        if (Subscripts[d] < 0 || Subscripts[d] >= A.WDim[d])
            RuntimeError("subscript " + std::to_string(d + 1) + " is " +
                         std::to_string(Subscripts[d]) + ", dimension " + std::to_string(d + 1) +
                         " has size " + std::to_string(A.WDim[d]));
        // The last subscript varies fastest. With sizes 2, 3 and 4, subscripts 1, 2, 3 give 1,
        // then 1 * 3 + 2 = 5, then 5 * 4 + 3 = 23, the last of 24 elements.
        Index = Index * A.WDim[d] + static_cast<size_t>(Subscripts[d]);
    }
    return Index;
}

}  // namespace wilrun
