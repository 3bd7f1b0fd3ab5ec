#pragma once
// rt::Value: one scalar as the scripts, the database layer and the report
// engine exchange it. Null is a state of its own (not an empty text), as the
// platform's scripts rely on it: a null operand makes a joined text null.

#include <cstdint>
#include <string>
#include <variant>

namespace rt {

// A calendar date with time of day, as Oracle's DATE holds it.
struct DateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    auto operator<=>(const DateTime&) const = default;
    // "YYYY-MM-DD HH:MM:SS", the form the database layer stores.
    std::string to_iso() const;
    // Parses "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]"; false when it is not one.
    static bool from_iso(const std::string& text, DateTime& out);
};

enum class ValueKind { Null, Integer, Real, Text, Date };

class Value {
  public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<int64_t>(v)) {}
    Value(long v) : v_(static_cast<int64_t>(v)) {}
    Value(long long v) : v_(static_cast<int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(DateTime v) : v_(v) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool is_null() const { return kind() == ValueKind::Null; }
    bool is_number() const { return kind() == ValueKind::Integer || kind() == ValueKind::Real; }

    // Conversions with the platform's rules: a null gives 0 or an empty text;
    // a text that is no number gives 0.
    int64_t to_int() const;  // whole part, held to the 64-bit range
    double to_double() const;
    // A number is written as plain decimal text with no exponent and no
    // trailing zeros (0.25, 2); a date as "YYYY-MM-DD HH:MM:SS".
    std::string to_string() const;
    DateTime to_date() const;

    const std::string* text_ptr() const { return std::get_if<std::string>(&v_); }

    bool operator==(const Value& o) const { return v_ == o.v_; }

  private:
    std::variant<std::monostate, int64_t, double, std::string, DateTime> v_;
};

}  // namespace rt
