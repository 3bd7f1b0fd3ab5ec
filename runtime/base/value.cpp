#include "runtime/base/value.h"

#include <cmath>
#include <cstdio>

#include "runtime/base/text.h"

namespace rt {

std::string DateTime::to_iso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buf;
}

bool DateTime::from_iso(const std::string& s, DateTime& out) {
    DateTime d;
    int n = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &d.year, &d.month, &d.day, &n) != 3 || n != 10)
        return false;
    if (s.size() > 10) {
        int m = 0;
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
    if (auto* s = std::get_if<std::string>(&v_)) DateTime::from_iso(*s, out);
    return out;
}

}  // namespace rt
