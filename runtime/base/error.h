#pragma once
// Runtime errors of scripts. A script that fails throws one; the runtime
// catches it where it dispatches the event, fills the application's error
// object and runs the application's systemerror event. The program goes on.

#include <stdexcept>
#include <string>

namespace rt {

enum class ErrorKind { NullObjectReference, IndexOutOfBounds, DivisionByZero, Other };

class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    ErrorKind kind() const { return kind_; }
    // The platform's error number for the kind (null reference 2, array bounds 3, divide by zero 4,
    // ...).
    int number() const;

  private:
    ErrorKind kind_;
};

[[noreturn]] void throw_null_reference(const std::string& what);
[[noreturn]] void throw_index_out_of_bounds(long index, long size);
[[noreturn]] void throw_division_by_zero();

// Checked pointer use: a null object reference is a runtime error, not a crash.
template <class T>
T* must(T* p, const char* what = "object") {
    if (!p) throw_null_reference(what);
    return p;
}

}  // namespace rt
