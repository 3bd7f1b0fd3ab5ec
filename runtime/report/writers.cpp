#include "runtime/report/writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "runtime/base/text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"

namespace rt::report {

namespace {

using Access = detail::ReportAccess;

// Room for the text of any number or date cell on the writers' fast path.
constexpr size_t kCellRoom = 24;

// ---------------------------------------------------------------------------
// Cell texts

constexpr uint64_t kPow10u[20] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull,
                                  10000000000000000000ull};

int digit_count(uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPow10u[n]) ++n;
    return n;
}

// Writes the last `nd` decimal digits of v (leading zeros included) so that
// they end just before e, two at a time.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

void digits_back(char* e, uint64_t v, int nd) {
    for (; nd >= 2; nd -= 2) {
        e -= 2;
        std::memcpy(e, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (nd) *--e = static_cast<char>('0' + v % 10);
}

// The decimal text of a whole number, as std::to_chars writes it.
char* put_int(char* p, int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    const int nd = digit_count(u);
    digits_back(p + nd, u, nd);
    return p + nd;
}

// Writes -m / 10^k (when `negative`) or m / 10^k, k >= 1, m not a multiple
// of 10, m / 10^k below 1e9: the text number_to_text gives such a decimal,
// except near a power of ten (the first seven digits 1000000 or 9999999),
// where it counts the leading place another way: nullptr there. Writes at
// most 18 bytes.
char* put_decimal_digits(char* p, bool negative, uint64_t m, int k) {
    const int nd = digit_count(m);
    // The first seven digits, padded with zeros, 1000000 or 9999999.
    const bool near_power = nd >= 7
                                ? (m >= kPow10u[nd - 1] && m < kPow10u[nd - 1] + kPow10u[nd - 7]) ||
                                      m >= kPow10u[nd] - kPow10u[nd - 7]
                                : m == kPow10u[nd - 1];
    if (near_power) return nullptr;
    if (negative) *p++ = '-';
    if (nd <= k) {
        *p++ = '0';
        *p++ = '.';
        for (int z = nd; z < k; ++z) *p++ = '0';
        digits_back(p + nd, m, nd);
        return p + nd;
    }
    char* const end = p + nd + 1;
    char* q = end;
    for (int i = 0; i < k; ++i) {
        *--q = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    *--q = '.';
    digits_back(q, m, nd - k);
    return end;
}

// The text of v when it is a decimal of at most six places below 1e9 (money,
// measures): m / 10^k == v for the fewest places k means those digits are the
// shortest that read back as v, and at these sizes no other text of k places
// does, so they are number_to_text's digits. nullptr for any other value.
char* put_short_decimal(char* p, double v) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double mag = std::fabs(v);
    if (!(mag >= 1e-6 && mag < 1e9)) return nullptr;
    for (int k = 1; k <= 6; ++k) {
        const double m = std::nearbyint(mag * kScale[k]);
        if (m / kScale[k] != mag) continue;
        return put_decimal_digits(p, v < 0, static_cast<uint64_t>(m), k);
    }
    return nullptr;
}

// A real the store keeps as m / 10^k (k <= 6, |m| < 2^31): with its trailing
// zeros dropped these are the fewest places that give the value, the digits
// put_short_decimal would find, without the search.
char* put_scaled_decimal(char* p, int64_t m, int k) {
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    if (k == 0) return put_int(p, m);
    return put_decimal_digits(p, m < 0, static_cast<uint64_t>(m < 0 ? -m : m), k);
}

// Writes a number or date cell at p, which has room for kCellRoom bytes;
// returns the end, or nullptr for a number whose text is longer.
char* put_value(char* p, ColumnKind kind, const ColumnStore::CellView& cv) {
    if (cv.null) return p;
    switch (kind) {
        case ColumnKind::Integer:
            return put_int(p, cv.i);
        case ColumnKind::Real: {
            if (cv.places >= 0)
                if (char* e = put_scaled_decimal(p, cv.i, cv.places)) return e;
            double v = cv.r;
            // The range first: converting a value beyond 64 bits is undefined.
            if (v > -9e15 && v < 9e15 && v == static_cast<double>(static_cast<int64_t>(v)))
                return put_int(p, static_cast<int64_t>(v));
            if (char* e = put_short_decimal(p, v)) return e;
            std::string t = number_to_text(v);
            if (t.size() > kCellRoom) return nullptr;
            std::memcpy(p, t.data(), t.size());
            return p + t.size();
        }
        case ColumnKind::Date: {
            // unpack_date's fields, read without its general signed steps
            // (a negative packed date has a year before 0: the slow path).
            if (cv.i < 0) return nullptr;
            const uint64_t v = static_cast<uint64_t>(cv.i);
            const uint64_t time = v % 86400, days = v / 86400;
            const uint64_t months = days / 32, year = months / 13;
            if (year > 9999) return nullptr;
            auto two = [](char* q, uint64_t x) { std::memcpy(q, kPairs + 2 * x, 2); };
            two(p, year / 100);
            two(p + 2, year % 100);
            p[4] = '-';
            two(p + 5, months % 13);
            p[7] = '-';
            two(p + 8, days % 32);
            if (time == 0) return p + 10;
            p[10] = ' ';
            two(p + 11, time / 3600);
            p[13] = ':';
            two(p + 14, time / 60 % 60);
            p[16] = ':';
            two(p + 17, time % 60);
            return p + 19;
        }
        case ColumnKind::Text:
            break;
    }
    return nullptr;
}

// The plain text of one cell, as every text format writes it.
void append_value(std::string& out, ColumnKind kind, const ColumnStore::CellView& cv) {
    if (cv.null) return;
    if (kind == ColumnKind::Text) {
        out.append(cv.t.data(), cv.t.size());
        return;
    }
    char buf[kCellRoom];
    if (char* e = put_value(buf, kind, cv)) {
        out.append(buf, e);
        return;
    }
    if (kind == ColumnKind::Real) {
        out += number_to_text(cv.r);
        return;
    }
    // A date outside the years 0 to 9999.
    DateTime d = unpack_date(cv.i);
    std::string iso = d.to_iso();
    if (d.hour == 0 && d.minute == 0 && d.second == 0) iso.resize(10);
    out += iso;
}

void append_cell(std::string& out, const ColumnStore& st, uint32_t row, size_t col) {
    ColumnStore::CellView cv;
    cv.null = st.is_null(row, col);
    if (!cv.null) switch (st.kind(col)) {
            case ColumnKind::Text:
                cv.t = st.get_text(row, col);
                break;
            case ColumnKind::Real:
                cv.r = st.get_real(row, col);
                break;
            default:
                cv.i = st.get_int(row, col);
                break;
        }
    append_value(out, st.kind(col), cv);
}

std::string cell_text(const ColumnStore& st, uint32_t row, size_t col) {
    std::string s;
    append_cell(s, st, row, col);
    return s;
}

// `s` appended as valid UTF-8: a byte that does not begin a well-formed
// sequence (overlong forms, surrogates and code points past U+10FFFF
// included) becomes U+FFFD, and NUL bytes are dropped, since spreadsheets and
// text tools cut a value at them.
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

// Buffered output to a file this writer creates itself (never one that is
// there already, never through a link), remembering why a write failed.
class OutFile {
  public:
    explicit OutFile(const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 || !(f_ = ::fdopen(fd, "wb"))) {
            err_ = errno;
            if (fd >= 0) ::close(fd);
        }
    }
    ~OutFile() {
        if (f_) std::fclose(f_);
    }
    bool ok() const { return f_ && !err_; }
    void write(std::string_view s) {
        if (f_ && !err_ && !s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size())
            err_ = errno ? errno : EIO;
    }
    // Flushes and closes; false when anything failed.
    bool close() {
        if (!f_) return false;
        if (!err_ && std::fflush(f_) != 0) err_ = errno ? errno : EIO;
        if (std::fclose(f_) != 0 && !err_) err_ = errno ? errno : EIO;
        f_ = nullptr;
        return !err_;
    }
    // Why opening or writing failed ("No space left on device").
    std::string error() const { return error_text(err_ ? err_ : EIO); }

  private:
    std::FILE* f_ = nullptr;
    int err_ = 0;
};

// Save As writes into a folder of its own made beside the target (named at
// random, open to this user alone), so no planted file or link can catch
// the writing, and then moves the finished file over the target in one step:
// a failed save leaves the older file as it was. A file saved again keeps
// the older file's owner and permissions.
class PartFile {
  public:
    explicit PartFile(const std::string& target) : target_(target) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A link chosen as the target is saved through, as editors do.
        if (fs::is_symlink(fs::path(target_), ec)) {
            fs::path real = fs::canonical(fs::path(target_), ec);
            if (!ec) target_ = real.string();
        }
    }
    ~PartFile() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Makes the folder; false with the reason.
    bool make(std::string& why) {
        namespace fs = std::filesystem;
        fs::path t(target_);
        std::error_code ec;
        if (target_.empty() || fs::is_directory(t, ec)) {
            why = error_text(target_.empty() ? ENOENT : EISDIR);
            return false;
        }
        // An existing file that may not be written stays as it is.
        if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
            why = error_text(errno);
            return false;
        }
        fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
        std::string tmpl = (folder / ("." + t.filename().string() + ".telvane-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) {
            why = error_text(errno);
            return false;
        }
        dir_ = tmpl;
        path_ = dir_ + "/part";
        return true;
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }

    // Puts the written file on disk and moves it over the target.
    bool commit(std::string& why) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = error_text(errno);
            return false;
        }
        struct stat old {};
        if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            // The owner only where this user may give it; the mode always.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
            ::fchmod(fd, old.st_mode & 07777);
        }
        int synced = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (synced != 0) {
            why = error_text(err);
            return false;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            why = error_text(errno);
            return false;
        }
        return true;
    }

  private:
    std::string target_, dir_, path_;
};

// What one scan of a field finds in its bytes. kFormula marks the bytes a
// formula may begin with (see looks_like_formula) and is not part of a scan.
enum : uint8_t { kQuote = 1, kUnclean = 2, kFormula = 4 };

struct ByteClasses {
    uint8_t of[256] = {};
    // The separator, '"', CR and LF, each in every byte of a word, for the
    // scan eight bytes at a time.
    uint64_t lanes[4];
    explicit ByteClasses(char sep) {
        for (int c = 0x80; c < 256; ++c) of[c] = kUnclean;
        of[0] = kUnclean;
        const unsigned char quoted[] = {
            static_cast<unsigned char>(sep), static_cast<unsigned char>('"'),
            static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n')};
        for (int i = 0; i < 4; ++i) {
            of[quoted[i]] |= kQuote;
            lanes[i] = quoted[i] * kOnes;
        }
        for (unsigned char c : std::string_view("=+-@\t\r")) of[c] |= kFormula;
    }
    static constexpr uint64_t kOnes = 0x0101010101010101ull;
    static constexpr uint64_t kHighs = 0x8080808080808080ull;
    // Whether any byte of w is zero: exact (a borrow can mark a byte wrongly
    // only above a byte that is zero, so never when none is).
    static uint64_t zero_byte(uint64_t w) { return (w - kOnes) & ~w & kHighs; }
    // Whether any byte of w is one the scan looks for: NUL, >= 0x80, or a
    // quoted byte.
    uint64_t marked(uint64_t w) const {
        return (w & kHighs) | zero_byte(w) | zero_byte(w ^ lanes[0]) | zero_byte(w ^ lanes[1]) |
               zero_byte(w ^ lanes[2]) | zero_byte(w ^ lanes[3]);
    }
};

// kQuote and kUnclean as the bytes of v have them.
uint8_t scan_field(const ByteClasses& classes, std::string_view v) {
    uint8_t found = 0;
    for (unsigned char c : v) found |= classes.of[c];
    return found & (kQuote | kUnclean);
}

// Copies v to p and answers whether none of its bytes needs quoting or
// cleaning, as scan_field would. Most fields have none: they are copied and
// proved plain eight bytes at a time (the last word overlapping the one
// before, four-byte halves for short fields). When some byte does, what it
// left at p is to be written over.
bool copy_plain(char* p, const ByteClasses& classes, std::string_view v) {
    const char* s = v.data();
    const size_t n = v.size();
    uint64_t any = 0;
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, s + i, 8);
            any |= classes.marked(w);
            std::memcpy(p + i, &w, 8);
        }
        std::memcpy(&w, s + n - 8, 8);
        any |= classes.marked(w);
        std::memcpy(p + n - 8, &w, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        any = classes.marked(a | uint64_t(b) << 32);
        std::memcpy(p, &a, 4);
        std::memcpy(p + n - 4, &b, 4);
    } else {
        uint8_t found = 0;
        for (size_t i = 0; i < n; ++i) {
            found |= classes.of[static_cast<unsigned char>(s[i])];
            p[i] = s[i];
        }
        return !(found & (kQuote | kUnclean));
    }
    return !any;
}

void csv_quoted(std::string& out, std::string_view v) {
    out += '"';
    for (size_t b = 0;;) {
        size_t q = v.find('"', b);
        out.append(v.data() + b, (q == std::string_view::npos ? v.size() : q + 1) - b);
        if (q == std::string_view::npos) break;
        out += '"';
        b = q + 1;
    }
    out += '"';
}

void csv_field(std::string& out, std::string_view v, char sep) {
    if (scan_field(ByteClasses(sep), v) & kQuote)
        csv_quoted(out, v);
    else
        out.append(v.data(), v.size());
}

// The heading of column c: its name, or for a crosstab the text shown over it
// (the row label, the column value, "Grand Total ").
std::string heading(const Report& r, size_t c) {
    return r.crosstab_built() ? r.crosstab_heading(static_cast<int>(c) + 1)
                              : r.definition().columns[c].name;
}

// Writes the rows in chunks so a million rows never sit in one string.
template <class RowFn>
bool write_rows(OutFile& f, const Report& r, bool headings, const std::string& head, RowFn row_fn,
                const std::string& tail) {
    std::string buf = head;
    const auto& rows = Access::primary_rows(r);
    buf.reserve(1 << 20);
    (void)headings;
    for (uint32_t idx : rows) {
        row_fn(buf, idx);
        if (buf.size() > (1 << 20) - 4096) {
            f.write(buf);
            buf.clear();
        }
    }
    buf += tail;
    f.write(buf);
    return f.close();
}

// Spreadsheet programs run a cell that begins with = + - or @ (or a tab or
// carriage return before one) as a formula. Such a text goes out with a
// leading apostrophe, as spreadsheet exporters write it, unless it is a plain
// number and so no formula; number columns are written as they are.
bool looks_like_formula(const ByteClasses& classes, std::string_view v) {
    return !v.empty() && (classes.of[static_cast<unsigned char>(v[0])] & kFormula) && !IsNumber(v);
}

// One row of delimited text: CSV quoted as RFC 4180 has it, tab-separated
// text with tabs and line breaks inside a value written as blanks.
// The whole row is read in one call, its cells from the current segments,
// and written through a pointer into room made once for the row; a cell
// that needs quoting or cleaning takes the slower path through strings.
// What the rows of one delimited text have in common.
struct DelimitedPlan {
    DelimitedPlan(const ColumnStore& st, size_t n, char sep)
        : sep(sep), classes(sep == ',' ? csv_classes() : tab_classes()) {
        fixed_room = 2;  // the line end
        for (size_t c = 0; c < n; ++c) {
            kinds.push_back(st.kind(c));
            fixed_room += 1 + (kinds[c] == ColumnKind::Text ? 0 : kCellRoom);
            if (kinds[c] == ColumnKind::Text) texts.push_back(c);
        }
    }
    static const ByteClasses& csv_classes() {
        static const ByteClasses c(',');
        return c;
    }
    static const ByteClasses& tab_classes() {
        static const ByteClasses c('\t');
        return c;
    }
    char sep;
    const ByteClasses& classes;
    std::vector<ColumnKind> kinds;
    std::vector<size_t> texts;  // the text columns
    size_t fixed_room;          // a row's room but for the bytes of its texts
};

// Delimited text written through a pointer: `data` holds the `used` bytes
// written so far and room after them (its size is the room, so making room
// costs nothing per row once it is there).
struct RowBuffer {
    std::string data;
    size_t used = 0;
    char* room_for(size_t n) {
        if (data.size() < used + n) data.resize(std::max(data.size() * 2, used + n));
        return data.data() + used;
    }
    void append(std::string_view v) {
        std::memcpy(room_for(v.size()), v.data(), v.size());
        used += v.size();
    }
};

// `text` and `cell` are scratch strings kept by the caller across rows.
void delimited_row(RowBuffer& out, const DelimitedPlan& plan, ColumnStore::RowReader& reader,
                   uint32_t idx, std::string& text, std::string& cell) {
    const char sep = plan.sep;
    const ByteClasses& classes = plan.classes;
    const size_t n = plan.kinds.size();
    const ColumnStore::CellView* cells = reader.read(idx);
    size_t room = plan.fixed_room;
    for (size_t c : plan.texts)
        if (!cells[c].null) room += cells[c].t.size();
    char* p = out.room_for(room);
    // A cell of column c that the fast path cannot write: `write` appends
    // its text to `cell`, which goes in at p with room made again for it
    // and the cells after it.
    auto spill = [&](size_t c, auto&& write) {
        out.used = static_cast<size_t>(p - out.data.data());
        cell.clear();
        write();
        size_t rest = 2 + cell.size();
        for (size_t k = c + 1; k < n; ++k)
            rest += 1 + (plan.kinds[k] != ColumnKind::Text ? kCellRoom
                         : cells[k].null                   ? 0
                                                           : cells[k].t.size());
        p = out.room_for(rest);
        std::memcpy(p, cell.data(), cell.size());
        p += cell.size();
    };
    for (size_t c = 0; c < n; ++c) {
        if (c) *p++ = sep;
        const ColumnStore::CellView& cv = cells[c];
        const ColumnKind kind = plan.kinds[c];
        if (kind != ColumnKind::Text) {
            // Numbers and dates are plain ASCII with no separator, quote or
            // line break in them.
            if (char* e = put_value(p, kind, cv))
                p = e;
            else
                spill(c, [&] { append_value(cell, kind, cv); });
            continue;
        }
        if (cv.null) continue;
        std::string_view v = cv.t;
        bool formula = sep == ',' && looks_like_formula(classes, v);
        if (!formula && copy_plain(p, classes, v)) {
            p += v.size();
            continue;
        }
        uint8_t found = scan_field(classes, v);
        spill(c, [&] {
            text.clear();
            if (formula) text += '\'';
            if (found & kUnclean)
                append_clean(text, v);
            else
                text.append(v.data(), v.size());
            if (sep == ',') {
                if (scan_field(classes, text) & kQuote)
                    csv_quoted(cell, text);
                else
                    cell += text;
            } else {
                for (char& ch : text)
                    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
                cell += text;
            }
        });
    }
    if (sep == ',') *p++ = '\r';
    *p++ = '\n';
    out.used = static_cast<size_t>(p - out.data.data());
}

std::string delimited_head(const Report& r, char sep) {
    std::string head, name;
    for (size_t c = 0; c < r.definition().columns.size(); ++c) {
        if (c) head += sep;
        name = clean(heading(r, c));
        if (sep == ',')
            csv_field(head, name, sep);
        else
            head += name;
    }
    return head + (sep == ',' ? "\r\n" : "\n");
}

SaveResult write_delimited(const Report& r, const std::string& path, bool headings, char sep,
                           std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = f.error();
        return SaveResult::FileError;
    }
    const ColumnStore& st = r.store();
    const DelimitedPlan plan(st, r.definition().columns.size(), sep);
    std::string text, cell;
    ColumnStore::RowReader reader(st);
    // Written a megabyte at a time, so a million rows never sit in one string.
    constexpr size_t kChunk = 1 << 20;
    RowBuffer out;
    out.data.resize(kChunk);
    if (headings) out.append(delimited_head(r, sep));
    for (uint32_t idx : Access::primary_rows(r)) {
        delimited_row(out, plan, reader, idx, text, cell);
        if (out.used > kChunk - 4096) {
            f.write(std::string_view(out.data.data(), out.used));
            out.used = 0;
        }
    }
    f.write(std::string_view(out.data.data(), out.used));
    if (!f.close()) {
        if (detail) *detail = f.error();
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

std::string xml_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters other than tab and line breaks are not allowed in XML.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += ' ';
                else
                    out += c;
        }
    }
    return out;
}

SaveResult write_html(const Report& r, const std::string& path, bool headings,
                      std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = f.error();
        return SaveResult::FileError;
    }
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    std::string head = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" +
                       xml_escape(clean(d.print.document_name)) +
                       "</title></head>\n<body>\n<table border=\"1\">\n";
    if (headings) {
        head += "<tr>";
        for (size_t c = 0; c < d.columns.size(); ++c)
            head += "<th>" + xml_escape(clean(heading(r, c))) + "</th>";
        head += "</tr>\n";
    }
    bool ok = write_rows(
        f, r, headings, head,
        [&](std::string& out, uint32_t idx) {
            out += "<tr>";
            for (size_t c = 0; c < d.columns.size(); ++c) {
                out += "<td>";
                out += xml_escape(clean(cell_text(st, idx, c)));
                out += "</td>";
            }
            out += "</tr>\n";
        },
        "</table>\n</body>\n</html>\n");
    if (!ok) {
        if (detail) *detail = f.error();
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

// ---------------------------------------------------------------------------
// Excel: one sheet written row by row through libxlsxwriter in its
// constant-memory mode, so a large report never sits in memory whole.

constexpr uint32_t kSheetRows = LXW_ROW_MAX;   // 1,048,576
constexpr size_t kSheetColumns = LXW_COL_MAX;  // 16,384
constexpr size_t kCellChars = 32767;           // the most a sheet cell holds

std::string with_commas(uint64_t n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(i, ",");
    return s;
}

// The reason for a failed workbook call: the system's when it set one
// (a full disk), else the library's.
std::string xlsx_error(lxw_error e, int err) {
    return err ? error_text(err) : std::string(lxw_strerror(e));
}

// When closing a workbook fails (a full disk), libxlsxwriter leaves its
// worksheet's temporary file open, and so its space taken, until the program
// ends. The folder is this save's own: whatever is still open in it is that.
void close_files_left_open_in(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (ec || target.compare(0, dir.size() + 1, dir + "/") != 0) continue;
        int fd = -1;
        const std::string name = e.path().filename().string();
        std::from_chars(name.data(), name.data() + name.size(), fd);
        if (fd > 2) ::close(fd);
    }
}

SaveResult write_xlsx(const Report& r, const std::string& path, const std::string& tmpdir,
                      bool headings, std::string* detail) {
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    const size_t n = d.columns.size();
    const uint64_t rows = Access::primary_rows(r).size() + (headings ? 1 : 0);
    if (rows > kSheetRows || n > kSheetColumns) {
        if (detail)
            *detail = rows > kSheetRows
                          ? "the report has " + with_commas(rows) +
                                " rows and a sheet holds at most " + with_commas(kSheetRows)
                          : "the report has " + with_commas(n) +
                                " columns and a sheet holds at most " + with_commas(kSheetColumns);
        return SaveResult::WriteError;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.c_str());
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, "Sheet1") : nullptr;
    if (!sheet) {
        if (book) workbook_close(book);
        if (detail) *detail = error_text(errno ? errno : ENOMEM);
        return SaveResult::FileError;
    }
    lxw_error failed = LXW_NO_ERROR;
    int failed_errno = 0;
    std::string text, cell;
    auto write_text = [&](lxw_row_t row, lxw_col_t col, std::string_view v) {
        text.clear();
        append_clean(text, v);
        if (text.empty()) return;
        errno = 0;
        lxw_error e = worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
        if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            failed = e;
            if (detail)
                *detail = "the text in row " + with_commas(row + 1) + ", column " +
                          with_commas(col + 1) + " is longer than a sheet cell holds (" +
                          with_commas(kCellChars) + " characters)";
        } else if (e != LXW_NO_ERROR) {
            failed = e;
            failed_errno = errno;
        }
    };
    lxw_row_t xrow = 0;
    if (headings) {
        for (size_t c = 0; c < n && !failed; ++c)
            write_text(0, static_cast<lxw_col_t>(c), heading(r, c));
        ++xrow;
    }
    for (uint32_t idx : Access::primary_rows(r)) {
        if (failed) break;
        for (size_t c = 0; c < n && !failed; ++c) {
            if (st.is_null(idx, c)) continue;
            const auto col = static_cast<lxw_col_t>(c);
            ColumnKind k = st.kind(c);
            if (k == ColumnKind::Integer || k == ColumnKind::Real) {
                double v = k == ColumnKind::Integer ? static_cast<double>(st.get_int(idx, c))
                                                    : st.get_real(idx, c);
                // A sheet has no infinite numbers; the cell shows the text instead.
                if (std::isnan(v)) continue;
                if (std::isinf(v)) {
                    write_text(xrow, col, number_to_text(v));
                    continue;
                }
                errno = 0;
                lxw_error e = worksheet_write_number(sheet, xrow, col, v, nullptr);
                if (e != LXW_NO_ERROR) failed = e, failed_errno = errno;
            } else {
                cell.clear();
                append_cell(cell, st, idx, c);
                write_text(xrow, col, cell);
            }
        }
        ++xrow;
    }
    errno = 0;
    lxw_error closed = workbook_close(book);
    if (!failed && closed != LXW_NO_ERROR) failed = closed, failed_errno = errno;
    if (failed) {
        close_files_left_open_in(tmpdir);
        if (detail && (detail->empty() || failed != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED))
            *detail = xlsx_error(failed, failed_errno);
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

SaveResult write_pdf(const Report& r, const std::string& path, std::string* detail) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (detail) *detail = error_text(fd < 0 ? errno : EIO);
        if (fd >= 0) ::close(fd);
        return SaveResult::FileError;
    }
    PageLayout layout = PageLayout::compute(r);
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(layout.paper(), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(r.definition().print.document_name));
        QPainter painter;
        if (painter.begin(&writer)) {
            for (int p = 0; p < layout.page_count(); ++p) {
                if (p > 0) writer.newPage();
                render_page(painter, r, layout, p);
            }
            painted = painter.end();
        }
    }
    // The PDF writer does not report a failed write itself: the file does.
    bool written = file.flush() && file.error() == QFileDevice::NoError;
    std::string why = file.errorString().toStdString();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        if (detail) *detail = why.empty() ? file.errorString().toStdString() : why;
        return SaveResult::WriteError;
    }
    if (!painted) {
        if (detail) *detail = "the PDF could not be drawn";
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

// ---------------------------------------------------------------------------
// Report file: "telvane-report-file 1", the definition, then every row.
//   definition <bytes>\n<definition text>\n
//   rows <shown> <filtered> <columns>\n
//   one line per row, one token per cell: N | I<int> | R<real> | D<packed date> | T<bytes>:<text>
//   end\n

constexpr const char* kFileMagic = "telvane-report-file";
constexpr int kFileVersion = 1;

void write_file_cell(std::string& out, const ColumnStore& st, uint32_t row, size_t col) {
    if (st.is_null(row, col)) {
        out += 'N';
        return;
    }
    char buf[40];
    switch (st.kind(col)) {
        case ColumnKind::Integer: {
            out += 'I';
            auto r = std::to_chars(buf, buf + sizeof buf, st.get_int(row, col));
            out.append(buf, r.ptr);
            return;
        }
        case ColumnKind::Real: {
            out += 'R';
            // %.17g keeps every bit of the double.
            std::snprintf(buf, sizeof buf, "%.17g", st.get_real(row, col));
            out += buf;
            return;
        }
        case ColumnKind::Date: {
            out += 'D';
            auto r = std::to_chars(buf, buf + sizeof buf, st.get_int(row, col));
            out.append(buf, r.ptr);
            return;
        }
        case ColumnKind::Text: {
            auto t = st.get_text(row, col);
            out += 'T';
            out += std::to_string(t.size());
            out += ':';
            out.append(t.data(), t.size());
            return;
        }
    }
}

SaveResult write_report_file(const Report& r, const std::string& path, std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = f.error();
        return SaveResult::FileError;
    }
    std::string def = r.syntax();
    const ColumnStore* st_ptr = &r.store();
    size_t n = r.definition().columns.size();
    std::vector<uint32_t> source_rows;
    const std::vector<uint32_t>* shown = &Access::primary_rows(r);
    const std::vector<uint32_t>* filtered = &Access::filtered_rows(r);
    const std::vector<uint32_t> none;
    if (r.crosstab_built()) {
        // A crosstab keeps its design and source rows, and is built again
        // from them when read back: its texts, sort and filter included.
        const Definition design = r.crosstab_design();
        def = write_definition(design);
        st_ptr = r.crosstab_source_rows();
        n = design.columns.size();
        source_rows.resize(st_ptr->row_count());
        for (uint32_t i = 0; i < source_rows.size(); ++i) source_rows[i] = i;
        shown = &source_rows;
        filtered = &none;
    }
    const ColumnStore& st = *st_ptr;
    std::string buf = std::string(kFileMagic) + " " + std::to_string(kFileVersion) + "\n";
    buf += "definition " + std::to_string(def.size()) + "\n" + def + "\n";
    buf += "rows " + std::to_string(shown->size()) + " " + std::to_string(filtered->size()) + " " +
           std::to_string(n) + "\n";
    auto rows = [&](const std::vector<uint32_t>& v) {
        for (uint32_t idx : v) {
            for (size_t c = 0; c < n; ++c) {
                if (c) buf += ' ';
                write_file_cell(buf, st, idx, c);
            }
            buf += '\n';
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.clear();
            }
        }
    };
    rows(*shown);
    rows(*filtered);
    buf += "end\n";
    f.write(buf);
    if (!f.close()) {
        if (detail) *detail = f.error();
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

struct FileError {
    std::string what;
};

class FileReader {
  public:
    explicit FileReader(std::string data) : s_(std::move(data)) {}
    std::string word() {
        size_t start = p_;
        while (p_ < s_.size() && s_[p_] != ' ' && s_[p_] != '\n') ++p_;
        if (p_ == start)
            throw FileError{"the file is truncated or damaged (at byte " + std::to_string(p_) +
                            ")"};
        return s_.substr(start, p_ - start);
    }
    void expect(char c) {
        if (p_ >= s_.size() || s_[p_] != c)
            throw FileError{"the file is truncated or damaged (at byte " + std::to_string(p_) +
                            ")"};
        ++p_;
    }
    uint64_t number() {
        std::string w = word();
        uint64_t v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size())
            throw FileError{"a number was expected (at byte " + std::to_string(p_) + ")"};
        return v;
    }
    std::string bytes(uint64_t n) {
        if (n > s_.size() - p_) throw FileError{"the file is truncated"};
        std::string out = s_.substr(p_, n);
        p_ += n;
        return out;
    }
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }
    void cell(ColumnStore& st, uint32_t row, size_t col) {
        if (p_ >= s_.size()) throw FileError{"the file is truncated"};
        char tag = s_[p_++];
        ColumnKind k = st.kind(col);
        auto need = [&](ColumnKind want) {
            if (k != want)
                throw FileError{"a cell does not fit its column (at byte " + std::to_string(p_) +
                                ")"};
        };
        switch (tag) {
            case 'N':
                return;
            case 'I': {
                need(ColumnKind::Integer);
                std::string w = word();
                int64_t v = 0;
                auto r = std::from_chars(w.data(), w.data() + w.size(), v);
                if (r.ec != std::errc() || r.ptr != w.data() + w.size())
                    throw FileError{"a bad integer cell"};
                st.set_int(row, col, v);
                return;
            }
            case 'D': {
                need(ColumnKind::Date);
                std::string w = word();
                int64_t v = 0;
                auto r = std::from_chars(w.data(), w.data() + w.size(), v);
                if (r.ec != std::errc() || r.ptr != w.data() + w.size())
                    throw FileError{"a bad date cell"};
                st.set(row, col, Value(unpack_date(v)));
                return;
            }
            case 'R': {
                need(ColumnKind::Real);
                std::string w = word();
                char* end = nullptr;
                double v = std::strtod(w.c_str(), &end);
                if (end != w.c_str() + w.size()) throw FileError{"a bad number cell"};
                st.set_real(row, col, v);
                return;
            }
            case 'T': {
                need(ColumnKind::Text);
                size_t start = p_;
                while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
                if (p_ == start || p_ >= s_.size() || s_[p_] != ':')
                    throw FileError{"a bad text cell"};
                uint64_t len = std::stoull(s_.substr(start, p_ - start));
                ++p_;
                st.set_text(row, col, bytes(len));
                return;
            }
            default:
                throw FileError{"an unknown cell (at byte " + std::to_string(p_ - 1) + ")"};
        }
    }
    bool at_end() const { return p_ == s_.size(); }

  private:
    std::string s_;
    size_t p_ = 0;
};

}  // namespace

std::string csv_text(const Report& report, bool headings, char sep) {
    const ColumnStore& st = report.store();
    const DelimitedPlan plan(st, report.definition().columns.size(), sep);
    RowBuffer out;
    if (headings) out.append(delimited_head(report, sep));
    std::string text, cell;
    ColumnStore::RowReader reader(st);
    for (uint32_t idx : Access::primary_rows(report))
        delimited_row(out, plan, reader, idx, text, cell);
    out.data.resize(out.used);
    return std::move(out.data);
}

namespace {

SaveResult write_format(const Report& report, const std::string& path, const std::string& tmpdir,
                        SaveAsType type, bool headings, std::string* detail) {
    switch (type) {
        case SaveAsType::CSV:
            return write_delimited(report, path, headings, ',', detail);
        case SaveAsType::Text:
            return write_delimited(report, path, headings, '\t', detail);
        case SaveAsType::HTML:
            return write_html(report, path, headings, detail);
        case SaveAsType::Excel:
            return write_xlsx(report, path, tmpdir, headings, detail);
        case SaveAsType::PDF:
            return write_pdf(report, path, detail);
        case SaveAsType::ReportFile:
            return write_report_file(report, path, detail);
    }
    return SaveResult::WriteError;
}

SaveResult write_as(const Report& report, const std::string& path, SaveAsType type, bool headings,
                    std::string* detail) {
    if (!report.has_definition()) {
        *detail = "the report has no definition";
        return SaveResult::NoReport;
    }
    PartFile part(path);
    if (!part.make(*detail)) return SaveResult::FileError;
    auto t0 = std::chrono::steady_clock::now();
    SaveResult result = write_format(report, part.path(), part.dir(), type, headings, detail);
    auto t1 = std::chrono::steady_clock::now();
    if (result == SaveResult::Success && !part.commit(*detail)) result = SaveResult::WriteError;
    auto t2 = std::chrono::steady_clock::now();
    if (getenv("EXPORT_TIMES"))
        fprintf(stderr, "write %.4f commit %.4f\n", std::chrono::duration<double>(t1 - t0).count(),
                std::chrono::duration<double>(t2 - t1).count());
    return result;
}

StatusCode status_code(SaveResult r) {
    switch (r) {
        case SaveResult::Success:
            return StatusCode::Ok;
        case SaveResult::FileError:
            return StatusCode::FileError;
        case SaveResult::WriteError:
            return StatusCode::WriteError;
        case SaveResult::NoReport:
            return StatusCode::NoDefinition;
    }
    return StatusCode::WriteError;
}

}  // namespace

SaveResult save_as(const Report& report, const std::string& path, SaveAsType type, bool headings,
                   std::string* reason) {
    std::string why;
    SaveResult result = write_as(report, path, type, headings, &why);
    if (result == SaveResult::Success) {
        Access::record(report, Status());
    } else {
        Access::record(report, Status{status_code(result), why});
        if (reason) *reason = why;
    }
    return result;
}

bool load_report_file(const std::string& path, Report& report, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "The report file cannot be opened: " + std::string(std::strerror(errno));
        Access::record(report, Status{StatusCode::FileError, error});
        return false;
    }
    std::string data;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, got);
    std::fclose(f);
    try {
        FileReader rd(std::move(data));
        std::string magic = rd.word();
        if (magic != kFileMagic) throw FileError{"it is not a report file"};
        rd.expect(' ');
        uint64_t version = rd.number();
        if (version < 1 || version > kFileVersion)
            throw FileError{"its version " + std::to_string(version) + " is not supported"};
        rd.expect('\n');
        if (rd.word() != "definition") throw FileError{"the definition is missing"};
        rd.expect(' ');
        uint64_t len = rd.number();
        rd.expect('\n');
        std::string text = rd.bytes(len);
        rd.expect('\n');
        Definition def;
        std::string err;
        if (!parse_definition(text, def, err)) throw FileError{"its definition is damaged: " + err};
        if (rd.word() != "rows") throw FileError{"the rows are missing"};
        rd.expect(' ');
        uint64_t shown = rd.number();
        rd.expect(' ');
        uint64_t filtered = rd.number();
        rd.expect(' ');
        uint64_t ncols = rd.number();
        rd.expect('\n');
        if (ncols != def.columns.size()) throw FileError{"its rows do not fit its definition"};
        if (shown + filtered > 0xFFFFFFF0ull) throw FileError{"it holds too many rows"};
        std::vector<ColumnKind> kinds;
        for (const auto& c : def.columns) kinds.push_back(column_kind(c.type));
        ColumnStore st(kinds);
        std::vector<uint32_t> primary, rest;
        for (uint64_t r = 0; r < shown + filtered; ++r) {
            uint32_t row = st.append_row();
            for (size_t c = 0; c < ncols; ++c) {
                if (c) rd.expect(' ');
                rd.cell(st, row, c);
            }
            rd.expect('\n');
            (r < shown ? primary : rest).push_back(row);
        }
        if (rd.word() != "end") throw FileError{"the end mark is missing"};
        rd.expect('\n');
        if (!rd.at_end()) throw FileError{"there is data after the end mark"};
        Access::load(report, std::move(def), std::move(st), std::move(primary), std::move(rest));
    } catch (const FileError& e) {
        error = "The report file cannot be read: " + e.what + ".";
        Access::record(report, Status{StatusCode::BadFile, error});
        return false;
    } catch (const std::exception& e) {
        error = std::string("The report file cannot be read: ") + e.what() + ".";
        Access::record(report, Status{StatusCode::BadFile, error});
        return false;
    }
    error.clear();
    Access::record(report, Status());
    return true;
}

bool save_type_from_extension(const std::string& path, SaveAsType& out) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = Lower(path.substr(dot + 1));
    if (ext == "csv")
        out = SaveAsType::CSV;
    else if (ext == "txt")
        out = SaveAsType::Text;
    else if (ext == "htm" || ext == "html")
        out = SaveAsType::HTML;
    else if (ext == "xlsx" || ext == "xls")
        out = SaveAsType::Excel;
    else if (ext == "pdf")
        out = SaveAsType::PDF;
    else if (ext == "psr")
        out = SaveAsType::ReportFile;
    else
        return false;
    return true;
}

}  // namespace rt::report
