#include "runtime/base/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rt {

std::string LeftTrim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return std::string(s.substr(b));
}

std::string RightTrim(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
    return LeftTrim(RightTrim(s));
}

std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

long Len(std::string_view s) {
    return static_cast<long>(s.size());
}

long Pos(std::string_view s, std::string_view sub, long start) {
    if (start < 1 || static_cast<size_t>(start) > s.size() + 1 || sub.empty()) return 0;
    auto p = s.find(sub, static_cast<size_t>(start - 1));
    return p == std::string_view::npos ? 0 : static_cast<long>(p + 1);
}

std::string Mid(std::string_view s, long start, long length) {
    if (start < 1 || static_cast<size_t>(start) > s.size()) return {};
    if (length < 0) return std::string(s.substr(static_cast<size_t>(start - 1)));
    return std::string(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

std::string Left(std::string_view s, long n) {
    if (n <= 0) return {};
    return std::string(s.substr(0, static_cast<size_t>(n)));
}

std::string Right(std::string_view s, long n) {
    if (n <= 0) return {};
    if (static_cast<size_t>(n) >= s.size()) return std::string(s);
    return std::string(s.substr(s.size() - static_cast<size_t>(n)));
}

std::string Fill(std::string_view chars, long n) {
    std::string r;
    if (chars.empty() || n <= 0) return r;
    r.reserve(static_cast<size_t>(n));
    while (static_cast<long>(r.size()) < n) r.push_back(chars[r.size() % chars.size()]);
    return r;
}

std::string Replace(std::string_view s, long start, long n, std::string_view with) {
    if (start < 1) start = 1;
    std::string r(s);
    size_t b = std::min(r.size(), static_cast<size_t>(start - 1));
    size_t len = n < 0 ? 0 : std::min(r.size() - b, static_cast<size_t>(n));
    r.replace(b, len, with);
    return r;
}

// Signed decimal with optional blanks around it; sets *value when it is one.
static bool parse_decimal(std::string_view s, double* value) {
    size_t i = 0, e = s.size();
    while (i < e && s[i] == ' ') ++i;
    while (e > i && s[e - 1] == ' ') --e;
    if (i == e) return false;
    size_t b = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false;
    while (i < e && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < e && s[i] == '.') {
        ++i;
        while (i < e && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    if (!digits || i != e) return false;
    if (value) *value = std::strtod(std::string(s.substr(b, e - b)).c_str(), nullptr);
    return true;
}

bool IsNumber(std::string_view s) {
    return parse_decimal(s, nullptr);
}

double text_to_double(std::string_view s) {
    double v = 0;
    return parse_decimal(s, &v) ? v : 0;
}

double Double(std::string_view s) {
    return text_to_double(s);
}
float Real(std::string_view s) {
    return static_cast<float>(text_to_double(s));
}

namespace {

// The whole part of v modulo 2^bits, as an integer of that width wraps; exact
// for every double, so a value beyond 64 bits wraps too instead of being
// undefined.
int64_t wrap_whole(double v, int bits) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::fmod(std::trunc(v), std::ldexp(1.0, bits)));
}

}  // namespace

int32_t Long(std::string_view s) {
    return static_cast<int32_t>(wrap_whole(text_to_double(s), 32));
}

int16_t Integer(std::string_view s) {
    return static_cast<int16_t>(wrap_whole(text_to_double(s), 16));
}

int64_t to_int64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

std::string quote_text(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

// The old printf form, digit for digit: 15 significant digits counted from
// floor(log10|v|), written without an exponent and without trailing zeros.
std::string fixed_text(double v, int exp10) {
    char buf[400];
    if (exp10 > 14) {
        // Past 15 digits the rest of a whole number is zeros, not the binary
        // value's expansion.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
        std::string digits;
        const char* p = buf;
        for (; p != r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits += *p;
        int e = 0;
        std::from_chars(p + 1 + (p[1] == '+'), r.ptr, e);
        digits.resize(static_cast<size_t>(e) + 1, '0');
        if (v < 0) digits.insert(digits.begin(), '-');
        return digits;
    }
    int decimals = std::clamp(14 - exp10, 0, 300);
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

std::string number_to_text(double v) {
    if (std::isnan(v)) return "0";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";
    // The leading digit's place, as the printf form counts it.
    auto place = [v] { return static_cast<int>(std::floor(std::log10(std::fabs(v)))); };
    const double mag = std::fabs(v);
    if (mag >= 1e-20 && mag < 1e15) {
        // The shortest text that reads back as v. When it has at most 15
        // significant digits from the same leading place, rounding v to 15
        // digits gives those digits too (v lies within half a unit of the
        // last place of a double of them, far inside half a unit of the
        // 15th digit), so it is the old text.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        if (r.ec != std::errc()) return fixed_text(v, place());
        const char* b = buf + (buf[0] == '-');
        const char* end = r.ptr;
        const char* dot = std::find(b, end, '.');
        int lead;           // the leading digit's place, 10^lead
        const char* first;  // the leading digit
        if (dot - b > 1 || *b != '0') {
            lead = static_cast<int>(dot - b) - 1;
            first = b;
        } else {
            first = dot + 1;
            while (first < end && *first == '0') ++first;
            lead = -static_cast<int>(first - dot);
        }
        long sig = (end - first) - (dot > first && dot < end ? 1 : 0);
        // Away from a power of ten (the first seven digits neither 1000000
        // nor 9999999) log10 cannot round across a whole number, so the
        // place is the text's own and log10 is not needed.
        char head[7];
        int h = 0;
        for (const char* p = first; p < end && h < 7; ++p)
            if (*p != '.') head[h++] = *p;
        while (h < 7) head[h++] = '0';
        bool near_power =
            std::string_view(head, 7) == "1000000" || std::string_view(head, 7) == "9999999";
        int exp10 = near_power ? place() : lead;
        if (lead == exp10 && sig <= 15) return std::string(buf, static_cast<size_t>(end - buf));
        return fixed_text(v, exp10);
    }
    return fixed_text(v, place());
}

namespace {

// Whether scaling v by 10^places to round it would leave the double's range
// or precision: such a value has no digits there to round, beyond 2^53 every
// double is whole already.
bool nothing_to_round(double v, int places) {
    return !std::isfinite(v) || places > 330 || std::fabs(v) * std::pow(10.0, places) >= 0x1p53;
}

}  // namespace

double Round(double v, int places) {
    if (nothing_to_round(v, places)) return v;
    if (places < -330) return 0;
    double f = std::pow(10.0, places);
    double x = v * f;
    // Round half away from zero, with a small guard for values like 2.675
    // whose binary form lies just below the half.
    double r = std::round(x + (x >= 0 ? 1e-9 : -1e-9));
    return r / f;
}

double Ceiling(double v) {
    return std::ceil(v);
}

double Truncate(double v, int places) {
    if (nothing_to_round(v, places)) return v;
    if (places < -330) return 0;
    double f = std::pow(10.0, places);
    return std::trunc(v * f) / f;
}

}  // namespace rt
