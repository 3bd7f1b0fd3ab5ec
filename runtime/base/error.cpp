/*
 * Pairs each script error's kind with its message text at the throw, and derives the platform
 * number from the kind only when asked.
 */
#include "runtime/base/error.h"

namespace rt {

int RuntimeError::number() const {
    switch (kind_) {
        case ErrorKind::NullObjectReference:
            return 2;
        case ErrorKind::IndexOutOfBounds:
            return 3;
        case ErrorKind::DivisionByZero:
            return 4;
        // Other lands here and gives 1, as would a new kind added without its own case.
        default:
            return 1;
    }
}

void throw_null_reference(const std::string& what) {
    throw RuntimeError(ErrorKind::NullObjectReference, "Null object reference: " + what);
}

void throw_index_out_of_bounds(long index, long size) {
    throw RuntimeError(
        ErrorKind::IndexOutOfBounds,
        "Array bounds exceeded: index " + std::to_string(index) + " of " + std::to_string(size));
}

void throw_division_by_zero() {
    throw RuntimeError(ErrorKind::DivisionByZero, "Divide by zero");
}

}  // namespace rt
