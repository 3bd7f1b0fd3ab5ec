// CSV and tab-separated text: one row at a time through a pointer into room
// made once per row, the cells that need quoting or cleaning taking the
// slower path through strings.

#include <cstring>
#include <string>
#include <vector>

#include "runtime/report/detail/cell_text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/writers_support.h"
#include "runtime/report/report.h"

namespace rt::report::detail {

namespace {

using Access = ReportAccess;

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

}  // namespace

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

}  // namespace rt::report::detail

namespace rt::report {

using detail::delimited_head;
using detail::delimited_row;
using detail::DelimitedPlan;
using detail::RowBuffer;
using Access = detail::ReportAccess;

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

}  // namespace rt::report
