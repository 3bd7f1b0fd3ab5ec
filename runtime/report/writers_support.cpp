/*
 * Supplies the writers with valid UTF-8 text, column headings and the wording of system errors.
 * append_clean does the cleaning into a string the caller can reuse, and clean wraps it for a
 * fresh one.
 */
#include "runtime/report/detail/writers_support.h"

#include <cstring>

#include "runtime/report/report.h"

namespace rt::report::detail {

void append_clean(std::string& out, std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c) out += static_cast<char>(c);
            ++i;
            continue;
        }
        // C0, C1, F5 and above, and stray continuation bytes get length 0 and so count as invalid.
        size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
        bool ok = len > 0 && i + len <= n;
        if (ok) {
            // The second byte's range rules out overlong forms, surrogates and
            // values past U+10FFFF.
            unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
            ok = p[i + 1] >= lo && p[i + 1] <= hi;
            for (size_t k = 2; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        }
        if (ok) {
            out.append(s.data() + i, len);
            i += len;
        } else {
            // Only one byte is skipped, and the scan resumes at the next: E2 82 41 gives two
            // replacement characters and then A.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
}

std::string clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    append_clean(out, s);
    return out;
}

std::string error_text(int err) {
    return std::strerror(err);
}

// Here c counts from 0, while crosstab_heading counts from 1.
std::string heading(const Report& r, size_t c) {
    return r.crosstab_built() ? r.crosstab_heading(static_cast<int>(c) + 1)
                              : r.definition().columns[c].name;
}

}  // namespace rt::report::detail
