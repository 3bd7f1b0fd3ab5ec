/*
 * Turns a value and a display format into text. format_value picks the route from the value's kind
 * and the characters in the format: date letters lead to format_date, '#' or '0' to format_number,
 * and what fits neither falls back to the value's plain text. Dates take two passes, first
 * splitting the format into runs and then printing them, because the meaning of 'm' and of the
 * hour depends on other runs. Numbers use one section of the format, cut into prefix, digit
 * pattern and suffix.
 */
#include "runtime/report/format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/base/text.h"

namespace rt::report {

namespace {

const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                       "Thursday", "Friday", "Saturday"};

int weekday(int y, int m, int d) {  // 0 = Sunday
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day affects only the dates after
    // it. For 29 February 2024, y becomes 2023 and the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545,
    // which leaves 4, Thursday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

bool has_date_tokens(const std::string& f) {
    std::string l = Lower(f);
    // A '#' or '0' anywhere marks the format as numeric, even if it also holds date letters.
    return l.find_first_of("dmyhs") != std::string::npos &&
           l.find_first_of("#0") == std::string::npos;
}

// A date format as runs of one letter ('p' for AM/PM) and literal texts (c 0).
struct DateRun {
    char c;
    size_t n;
    std::string lit;
};

std::vector<DateRun> date_runs(const std::string& f, bool& ampm) {
    std::vector<DateRun> runs;
    ampm = false;
    for (size_t i = 0; i < f.size();) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        // Tested before the single letters, since the 'm' in AM/PM would otherwise be read as a
        // month or minute. The original spelling is kept to choose between AM and am later.
        if (Lower(f.substr(i, 5)) == "am/pm") {
            runs.push_back({'p', 5, f.substr(i, 5)});
            ampm = true;
            i += 5;
            continue;
        }
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
            size_t j = i;
            while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
            runs.push_back({c, j - i, ""});
            i = j;
            continue;
        }
        // A backslash makes the next character literal, so "\d" prints a d instead of the day.
        if (c == '\\' && i + 1 < f.size()) {
            runs.push_back({0, 0, f.substr(i + 1, 1)});
            i += 2;
            continue;
        }
        runs.push_back({0, 0, f.substr(i, 1)});
        ++i;
    }
    return runs;
}

// 'm' after an hour, or before seconds, is minutes; else the month.
bool is_minutes(const std::vector<DateRun>& runs, size_t k) {
    bool minutes = false;
    // Looks back past literals to the nearest field. In "hh:mm" that is the hour, so mm is
    // minutes; in "dd-mm" it is the day, so the search goes on forwards and "mm:ss" still finds
    // its seconds.
    for (size_t b = k; b-- > 0;) {
        if (runs[b].c == 0) continue;
        minutes = runs[b].c == 'h';
        break;
    }
    for (size_t a = k + 1; !minutes && a < runs.size(); ++a) {
        if (runs[a].c == 0) continue;
        minutes = runs[a].c == 's';
        break;
    }
    return minutes;
}

std::string two_digits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
}

std::string format_date(const DateTime& d, const std::string& f) {
    bool ampm = false;
    // The whole format is split first because AM/PM usually stands after the hour, yet decides how
    // the hour is printed.
    const std::vector<DateRun> runs = date_runs(f, ampm);
    std::string out;
    for (size_t k = 0; k < runs.size(); ++k) {
        const DateRun& r = runs[k];
        switch (r.c) {
            case 0:
                out += r.lit;
                break;
            case 'd':
                if (r.n == 1)
                    out += std::to_string(d.day);
                else if (r.n == 2)
                    out += two_digits(d.day);
                else if (r.n == 3)
                    out += std::string(kDays[weekday(d.year, d.month, d.day)]).substr(0, 3);
                else
                    out += kDays[weekday(d.year, d.month, d.day)];
                break;
            case 'y':
                if (r.n <= 2)
                    out += two_digits(d.year % 100);
                else
                    out += std::to_string(d.year);
                break;
            case 'h': {
                int h = d.hour;
                if (ampm) {
                    // On the 12-hour clock both 0 and 12 show as 12, and 15 shows as 3.
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += r.n == 1 ? std::to_string(h) : two_digits(h);
                break;
            }
            case 's':
                out += r.n == 1 ? std::to_string(d.second) : two_digits(d.second);
                break;
            case 'p': {
                bool upper = std::isupper(static_cast<unsigned char>(r.lit[0]));
                out += d.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                break;
            }
            case 'm': {
                const bool minutes = is_minutes(runs, k);
                // Runs of three or more letters name the month even beside an hour, as minutes
                // have no long form.
                if (minutes && r.n <= 2)
                    out += r.n == 1 ? std::to_string(d.minute) : two_digits(d.minute);
                else if (r.n == 1)
                    out += std::to_string(d.month);
                else if (r.n == 2)
                    out += two_digits(d.month);
                else if (r.n == 3)
                    out += std::string(kMonths[d.month - 1]).substr(0, 3);
                else
                    out += kMonths[(d.month + 11) % 12];
                break;
            }
        }
    }
    return out;
}

std::string format_number(double v, std::string f) {
    // Sections: positive;negative;zero.
    std::vector<std::string> sections;
    size_t start = 0;
    // Runs one step past the end so the last section is stored too; sections[0] therefore exists
    // even for an empty format.
    for (size_t i = 0; i <= f.size(); ++i)
        if (i == f.size() || f[i] == ';') {
            sections.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    bool negative_section = false;
    std::string sec = sections[0];
    // A negative section supplies its own sign, so the value is made positive: -5 with
    // "0.00;(0.00)" gives "(5.00)".
    if (v < 0 && sections.size() > 1) {
        sec = sections[1];
        negative_section = true;
        v = -v;
    } else if (v == 0 && sections.size() > 2) {
        sec = sections[2];
    }
    size_t first = sec.find_first_of("#0"), last = sec.find_last_of("#0");
    if (first == std::string::npos) return sec;  // a literal section
    // The digit pattern spans from the first to the last '#' or '0'; text around it becomes prefix
    // and suffix, with quotes and backslashes dropped.
    std::string pattern = sec.substr(first, last - first + 1);
    std::string prefix, suffix;
    for (char c : sec.substr(0, first))
        if (c != '"' && c != '\\') prefix += c;
    for (char c : sec.substr(last + 1))
        if (c != '"' && c != '\\') suffix += c;
    // Scaling must precede the rounding below: 0.25 with "0%" becomes 25 and prints "25%".
    if (suffix.find('%') != std::string::npos || prefix.find('%') != std::string::npos) v *= 100;
    size_t dot = pattern.find('.');
    std::string ipart = pattern.substr(0, dot);
    std::string fpart = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    int max_dec = 0, min_dec = 0;
    for (char c : fpart)
        if (c == '0' || c == '#') {
            ++max_dec;
            // The last '0' sets how many decimals must stay, later '#' places are optional. With
            // "0.0#" there are at most 2 and at least 1, so 2.5 prints "2.5" and 3 prints "3.0".
            if (c == '0') min_dec = max_dec;
        }
    int min_int = 0;
    for (char c : ipart)
        if (c == '0') ++min_int;
    bool group = ipart.find(',') != std::string::npos;
    bool neg = v < 0;
    // Works on the rounded magnitude; the sign is kept in neg and put back at the end.
    double a = std::fabs(Round(v, max_dec));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", max_dec, a);
    std::string digits = buf;
    std::string ip = digits.substr(0, digits.find('.'));
    std::string fp = max_dec > 0 ? digits.substr(digits.find('.') + 1) : "";
    while (static_cast<int>(fp.size()) > min_dec && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Without a '0' before the point the leading zero goes, so 0.5 with "#.##" prints ".5".
    if (ip == "0" && min_int == 0) ip.clear();
    while (static_cast<int>(ip.size()) < min_int) ip = "0" + ip;
    if (group && ip.size() > 3) {
        std::string g;
        int count = 0;
        // Builds from the right with a comma after each third digit. The i > 0 test keeps 123456
        // from becoming ",123,456".
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++count % 3 == 0 && i > 0) g.insert(g.begin(), ',');
        }
        ip = g;
    }
    std::string body = ip;
    if (!fp.empty()) body += "." + fp;
    // A zero under a pattern of just '#' loses all its digits above, and still prints as "0".
    if (body.empty()) body = "0";
    // Drops the minus when rounding leaves nothing: -0.001 with "0.00" prints "0.00". By contrast,
    // -1234.5 with "#,##0.00" prints "-1,234.50".
    bool all_zero = body.find_first_not_of("0.,") == std::string::npos;
    return (neg && !negative_section && !all_zero ? "-" : "") + prefix + body + suffix;
}

}  // namespace

std::string format_value(const Value& v, const std::string& format) {
    if (v.is_null()) return {};
    std::string f = Trim(format);
    if (f.empty() || Lower(f) == "[general]") {
        if (v.kind() == ValueKind::Date) {
            DateTime d = v.to_date();
            // A time of exactly midnight is taken as a plain date, so just the first ten
            // characters, yyyy-mm-dd, are shown.
            if (d.hour == 0 && d.minute == 0 && d.second == 0) return d.to_iso().substr(0, 10);
            return d.to_iso();
        }
        return v.to_string();
    }
    if (v.kind() == ValueKind::Date) {
        if (has_date_tokens(f)) return format_date(v.to_date(), f);
        return v.to_string();
    }
    if (v.is_number()) {
        if (f.find_first_of("#0") != std::string::npos) return format_number(v.to_double(), f);
        return v.to_string();
    }
    // A text value: a date format applies when the text is a date.
    if (v.kind() == ValueKind::Text && has_date_tokens(f)) {
        DateTime d;
        if (DateTime::from_iso(*v.text_ptr(), d)) return format_date(d, f);
    }
    if (v.kind() == ValueKind::Text && f.find_first_of("#0") != std::string::npos &&
        IsNumber(*v.text_ptr()))
        return format_number(v.to_double(), f);
    return v.to_string();
}

}  // namespace rt::report
