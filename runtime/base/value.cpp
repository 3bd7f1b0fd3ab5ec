/*
 * Converts a scalar from the kind it holds to the one asked for, and dates to and from text. Each
 * conversion picks its case by kind; a kind with no counterpart gives zero, an empty text or the
 * default date. Dates and texts meet in to_iso and from_iso.
 */
#include "runtime/base/value.h"

#include <cmath>
#include <cstdio>

#include "runtime/base/text.h"

namespace rt {

namespace {

// Two digits of a value in 0..99.
inline char* two_digits(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

}  // namespace

std::string DateTime::to_iso() const {
    // The bounds are digit widths, not calendar limits: month 13 still takes the fast path, since
    // two_digits needs just 0..99.
    auto in = [](int v, int hi) { return v >= 0 && v <= hi; };
    if (in(year, 9999) && in(month, 99) && in(day, 99) && in(hour, 99) && in(minute, 99) &&
        in(second, 99)) {
        // Exactly 14 digits and 5 separators with no terminator, hence the explicit length in the
        // return.
        char buf[19];
        char* p = two_digits(buf, year / 100);
        p = two_digits(p, year % 100);
        *p++ = '-';
        p = two_digits(p, month);
        *p++ = '-';
        p = two_digits(p, day);
        *p++ = ' ';
        p = two_digits(p, hour);
        *p++ = ':';
        p = two_digits(p, minute);
        *p++ = ':';
        two_digits(p, second);
        return std::string(buf, sizeof buf);
    }
    // Fields out of their ranges (never a date read from a database) as
    // printf writes them.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

// Fills a local and assigns out only on success; to_date relies on out staying untouched after a
// failure.
bool DateTime::from_iso(const std::string& s, DateTime& out) {
    DateTime d;
    int n = 0;
    // %n is not counted in the result; requiring 10 characters refuses "2024-1-5", which ends at
    // 8.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &d.year, &d.month, &d.day, &n) != 3 || n != 10)
        return false;
    if (s.size() > 10) {
        int m = 0;
        // For "2024-01-05 13:45:30" m becomes 6, so the seconds are looked for at offset 16.
        if (std::sscanf(s.c_str() + 10, " %2d:%2d%n", &d.hour, &d.minute, &m) != 2) return false;
        if (s.size() > size_t(10 + m) && std::sscanf(s.c_str() + 10 + m, ":%2d", &d.second) != 1)
            return false;
    }
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 59)
        return false;
    out = d;
    return true;
}

int64_t Value::to_int() const {
    // kind() is the variant's index, so ValueKind must keep the order of the variant's
    // alternatives or std::get throws.
    switch (kind()) {
        case ValueKind::Integer:
            return std::get<int64_t>(v_);
        case ValueKind::Real:
            return to_int64(std::get<double>(v_));
        case ValueKind::Text:
            return to_int64(text_to_double(std::get<std::string>(v_)));
        default:
            return 0;
    }
}

double Value::to_double() const {
    switch (kind()) {
        case ValueKind::Integer:
            return static_cast<double>(std::get<int64_t>(v_));
        case ValueKind::Real:
            return std::get<double>(v_);
        case ValueKind::Text:
            return text_to_double(std::get<std::string>(v_));
        default:
            return 0;
    }
}

std::string Value::to_string() const {
    switch (kind()) {
        case ValueKind::Integer:
            return std::to_string(std::get<int64_t>(v_));
        case ValueKind::Real:
            return number_to_text(std::get<double>(v_));
        case ValueKind::Text:
            return std::get<std::string>(v_);
        case ValueKind::Date:
            return std::get<DateTime>(v_).to_iso();
        default:
            return {};
    }
}

DateTime Value::to_date() const {
    if (auto* d = std::get_if<DateTime>(&v_)) return *d;
    DateTime out;
    // The result can be ignored: a text that is no date leaves 1900-01-01 00:00:00, as null and
    // numbers do.
    if (auto* s = std::get_if<std::string>(&v_)) DateTime::from_iso(*s, out);
    return out;
}

}  // namespace rt
