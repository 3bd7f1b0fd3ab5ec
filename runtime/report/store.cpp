#include "runtime/report/store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "runtime/base/text.h"

namespace rt::report {

int64_t pack_date(const DateTime& d) {
    int64_t days = (int64_t(d.year) * 13 + d.month) * 32 + d.day;
    return ((days * 24 + d.hour) * 60 + d.minute) * 60 + d.second;
}

DateTime unpack_date(int64_t v) {
    DateTime d;
    d.second = static_cast<int>(v % 60);
    v /= 60;
    d.minute = static_cast<int>(v % 60);
    v /= 60;
    d.hour = static_cast<int>(v % 24);
    v /= 24;
    d.day = static_cast<int>(v % 32);
    v /= 32;
    d.month = static_cast<int>(v % 13);
    d.year = static_cast<int>(v / 13);
    return d;
}

namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", the forms the database delivers,
// read without the general parser (a retrieval reads millions of them).
bool fast_date(std::string_view v, DateTime& d) {
    auto digits = [&](size_t at, size_t n, int& out) {
        int x = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (v[i] < '0' || v[i] > '9') return false;
            x = x * 10 + (v[i] - '0');
        }
        out = x;
        return true;
    };
    if (v.size() != 10 && v.size() != 19) return false;
    if (v[4] != '-' || v[7] != '-') return false;
    DateTime r;
    if (!digits(0, 4, r.year) || !digits(5, 2, r.month) || !digits(8, 2, r.day)) return false;
    if (v.size() == 19) {
        if (v[10] != ' ' || v[13] != ':' || v[16] != ':') return false;
        if (!digits(11, 2, r.hour) || !digits(14, 2, r.minute) || !digits(17, 2, r.second))
            return false;
    }
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour > 23 || r.minute > 59 ||
        r.second > 59)
        return false;
    d = r;
    return true;
}

bool parse_date(std::string_view v, DateTime& d) {
    return fast_date(v, d) || DateTime::from_iso(std::string(v), d);
}

}  // namespace

// Powers of ten for the places of a decimal kept in 32 bits.
constexpr int kMaxPlaces = 6;
constexpr double kPow10[kMaxPlaces + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr int64_t kPow10i[kMaxPlaces + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// One column's cells for up to kSegmentRows rows. Its arrays hold `cap` rows,
// grown as rows are appended, so a small table or the last, part-filled
// segment of a large one holds no room for rows it never gets.
struct ColumnStore::Segment {
    // Day: a date column whose values so far are all whole days, kept as
    // packed / kDay in 32 bits (most dates have no time of day).
    // Dec: a real column whose values so far are all decimals of at most six
    // places (money, rates, measures), kept as value * 10^places in 32 bits
    // where value * 10^places / 10^places reads back as exactly the value.
    //
    // The compact forms of a finished segment (ColumnStore::compact): U8 and
    // I16 hold an I32 segment whose values all fit in a byte (0 to 255) or in
    // 16 bits; Dic holds a text segment that repeats its texts as a code per
    // row (a byte when there are at most 256 texts, else 16 bits) into a
    // dictionary of each text once (`arena`, with `off` per text). Any
    // change to such a segment first turns it back into its plain form.
    enum Mode : uint8_t { I32, I64, F64, Txt, Day, Dec, U8, I16, Dic };
    static constexpr int64_t kDay = 24 * 60 * 60;
    Mode mode;
    uint8_t places = 0;                 // Dec: the decimal places of i32
    uint32_t cap;                       // rows the arrays hold, a multiple of 64
    std::unique_ptr<uint64_t[]> nulls;  // bit set: the cell is null
    std::unique_ptr<int32_t[]> i32;
    std::unique_ptr<int64_t[]> i64;
    std::unique_ptr<double[]> f64;
    std::unique_ptr<uint8_t[]> u8;    // U8 values; Dic codes of up to 256 texts
    std::unique_ptr<uint16_t[]> u16;  // I16 values (as int16_t); Dic codes beyond
    bool compacted = false;           // compact() has looked at the segment
    uint32_t entries = 0;             // Dic: the texts of the dictionary
    // Texts set in row order live in the arena: row r is arena[off[r], off[r+1]).
    // `filled` rows have their offsets; a text set again later goes to `rewritten`.
    // While every text of the segment has the same length (codes, flags) row
    // r is arena[r * width, (r + 1) * width) and there are no offsets.
    std::unique_ptr<uint32_t[]> off;
    std::string arena;
    uint32_t filled = 0;
    static constexpr uint32_t kNoWidth = UINT32_MAX;
    uint32_t width = kNoWidth;  // the one length while `off` is unset
    std::unordered_map<uint32_t, std::string> rewritten;

    Segment(ColumnKind kind, uint32_t rows, size_t arena_hint) : cap(rows) {
        nulls.reset(new uint64_t[cap / 64]);
        std::memset(nulls.get(), 0xff, cap / 8);
        if (kind == ColumnKind::Text) {
            mode = Txt;
            arena.reserve(arena_hint);
        } else if (kind == ColumnKind::Date) {
            mode = Day;
            i32.reset(new int32_t[cap]());
        } else {
            mode = I32;
            i32.reset(new int32_t[cap]());
        }
    }
    template <class T>
    static void regrow(std::unique_ptr<T[]>& a, uint32_t from, uint32_t to) {
        if (!a) return;
        std::unique_ptr<T[]> b(new T[to]);
        std::memcpy(b.get(), a.get(), from * sizeof(T));
        std::memset(static_cast<void*>(b.get() + from), 0, (to - from) * sizeof(T));
        a = std::move(b);
    }
    void grow(uint32_t to) {
        expand();
        std::unique_ptr<uint64_t[]> n(new uint64_t[to / 64]);
        std::memcpy(n.get(), nulls.get(), cap / 8);
        std::memset(n.get() + cap / 64, 0xff, (to - cap) / 8);
        nulls = std::move(n);
        regrow(i32, cap, to);
        regrow(i64, cap, to);
        regrow(f64, cap, to);
        if (off) {
            std::unique_ptr<uint32_t[]> o(new uint32_t[to + 1]);
            std::memcpy(o.get(), off.get(), (size_t(filled) + 1) * sizeof(uint32_t));
            off = std::move(o);
        }
        // The texts so far are a good guess of what the new rows take.
        if (mode == Txt && filled) arena.reserve(arena.size() * to / filled + 64);
        cap = to;
    }
    bool null(uint32_t r) const { return (nulls[r >> 6] >> (r & 63)) & 1; }
    bool compact_mode() const { return mode == U8 || mode == I16 || mode == Dic; }
    uint32_t code_at(uint32_t r) const { return u8 ? u8[r] : u16[r]; }
    // The compact forms for a segment no more rows are appended to.
    void compact() {
        if (compacted) return;
        compacted = true;
        if (mode == I32) {
            int32_t lo = 0, hi = 0;
            for (uint32_t i = 0; i < cap; ++i) {
                lo = std::min(lo, i32[i]);
                hi = std::max(hi, i32[i]);
            }
            if (lo >= 0 && hi <= 255) {
                u8.reset(new uint8_t[cap]);
                for (uint32_t i = 0; i < cap; ++i) u8[i] = static_cast<uint8_t>(i32[i]);
                mode = U8;
            } else if (lo >= std::numeric_limits<int16_t>::min() &&
                       hi <= std::numeric_limits<int16_t>::max()) {
                u16.reset(new uint16_t[cap]);
                for (uint32_t i = 0; i < cap; ++i)
                    u16[i] = static_cast<uint16_t>(static_cast<int16_t>(i32[i]));
                mode = I16;
            } else {
                return;
            }
            i32.reset();
        } else if (mode == Txt && rewritten.empty() && filled > 0) {
            to_dictionary();
        }
    }
    // Dictionary form, when it takes at most 3/4 of the plain form's bytes.
    void to_dictionary() {
        const size_t plain = arena.capacity() + (off ? (size_t(cap) + 1) * 4 : 0);
        std::vector<uint32_t> codes(filled);
        std::vector<std::string_view> texts;  // per code, the text
        size_t text_bytes = 0;
        // Mostly distinct texts (names, codes of each row): no gain.
        auto too_many = [&](uint32_t r) {
            return texts.size() > 65536 || (r >= 4096 && texts.size() * 2 > r);
        };
        if (!off && width <= 8) {
            // Short texts of one length (codes, years, flags), by far the
            // most common to repeat: the text's bytes are its own key, in an
            // open-addressed table.
            uint32_t mask = 1023;
            std::vector<uint64_t> keys(mask + 1);
            std::vector<uint32_t> slot_code(mask + 1, UINT32_MAX);
            auto slot_of = [&](uint64_t key) {
                uint32_t h = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
                while (slot_code[h] != UINT32_MAX && keys[h] != key) h = (h + 1) & mask;
                return h;
            };
            uint64_t last_key = 0;
            uint32_t last_code = UINT32_MAX;
            for (uint32_t r = 0; r < filled; ++r) {
                uint64_t key = 0;
                std::memcpy(&key, arena.data() + size_t(r) * width, width);
                if (key == last_key && last_code != UINT32_MAX) {
                    codes[r] = last_code;
                    continue;
                }
                uint32_t h = slot_of(key);
                if (slot_code[h] == UINT32_MAX) {
                    keys[h] = key;
                    slot_code[h] = static_cast<uint32_t>(texts.size());
                    texts.push_back(text_at(r));
                    text_bytes += width;
                    if (too_many(r)) return;
                    if (texts.size() * 2 > mask) {  // keep the table at most half full
                        std::vector<uint64_t> old_keys = std::move(keys);
                        std::vector<uint32_t> old_codes = std::move(slot_code);
                        mask = mask * 2 + 1;
                        keys.assign(mask + 1, 0);
                        slot_code.assign(mask + 1, UINT32_MAX);
                        for (size_t i = 0; i < old_codes.size(); ++i)
                            if (old_codes[i] != UINT32_MAX) {
                                const uint32_t at = slot_of(old_keys[i]);
                                keys[at] = old_keys[i];
                                slot_code[at] = old_codes[i];
                            }
                        h = slot_of(key);
                    }
                }
                last_key = key;
                last_code = codes[r] = slot_code[h];
            }
        } else {
            std::unordered_map<std::string_view, uint32_t> ids;
            for (uint32_t r = 0; r < filled; ++r) {
                const std::string_view t = text_at(r);
                auto [it, added] = ids.try_emplace(t, static_cast<uint32_t>(texts.size()));
                if (added) {
                    texts.push_back(t);
                    text_bytes += t.size();
                    if (too_many(r)) return;
                }
                codes[r] = it->second;
            }
        }
        const size_t n = texts.size();
        const size_t code_bytes = n <= 256 ? 1 : 2;
        const size_t dict = text_bytes + (n + 1) * 4 + size_t(cap) * code_bytes;
        if (dict * 4 > plain * 3) return;
        std::string words;
        words.reserve(text_bytes);
        std::unique_ptr<uint32_t[]> at(new uint32_t[n + 1]);
        for (size_t i = 0; i < n; ++i) {
            at[i] = static_cast<uint32_t>(words.size());
            words.append(texts[i]);
        }
        at[n] = static_cast<uint32_t>(words.size());
        if (code_bytes == 1) {
            u8.reset(new uint8_t[cap]());
            for (uint32_t r = 0; r < filled; ++r) u8[r] = static_cast<uint8_t>(codes[r]);
        } else {
            u16.reset(new uint16_t[cap]());
            for (uint32_t r = 0; r < filled; ++r) u16[r] = static_cast<uint16_t>(codes[r]);
        }
        arena = std::move(words);  // the texts viewed above are no longer needed
        off = std::move(at);
        width = kNoWidth;
        entries = static_cast<uint32_t>(n);
        mode = Dic;
    }
    // Back to the plain form, before a change.
    void expand() {
        if (!compact_mode()) return;
        if (mode == Dic) {
            std::string texts;
            std::unique_ptr<uint32_t[]> at(new uint32_t[cap + 1]);
            at[0] = 0;
            for (uint32_t r = 0; r < filled; ++r) {
                const uint32_t c = code_at(r);
                texts.append(arena, off[c], off[c + 1] - off[c]);
                at[r + 1] = static_cast<uint32_t>(texts.size());
            }
            arena = std::move(texts);
            off = std::move(at);
            mode = Txt;
        } else {
            i32.reset(new int32_t[cap]);
            for (uint32_t i = 0; i < cap; ++i)
                i32[i] = mode == U8 ? u8[i] : static_cast<int16_t>(u16[i]);
            mode = I32;
        }
        u8.reset();
        u16.reset();
    }
    void prefetch(uint32_t r) const {
        if (i32) __builtin_prefetch(i32.get() + r);
        if (i64) __builtin_prefetch(i64.get() + r);
        if (f64) __builtin_prefetch(f64.get() + r);
        if (u8) __builtin_prefetch(u8.get() + r);
        if (u16) __builtin_prefetch(u16.get() + r);
        if (off && mode != Dic) __builtin_prefetch(off.get() + r);
        if (mode == Txt && r < filled) __builtin_prefetch(text_at(r).data());
    }
    void set_null_bit(uint32_t r, bool n) {
        if (n)
            nulls[r >> 6] |= uint64_t(1) << (r & 63);
        else
            nulls[r >> 6] &= ~(uint64_t(1) << (r & 63));
    }
    void widen_to_i64() {
        i64.reset(new int64_t[cap]);
        for (uint32_t i = 0; i < cap; ++i) i64[i] = i32[i];
        i32.reset();
        mode = I64;
    }
    void widen_to_f64() {
        f64.reset(new double[cap]);
        if (mode == Dec)
            for (uint32_t i = 0; i < cap; ++i) f64[i] = i32[i] / kPow10[places];
        else if (mode == I32)
            for (uint32_t i = 0; i < cap; ++i) f64[i] = i32[i];
        else
            for (uint32_t i = 0; i < cap; ++i) f64[i] = static_cast<double>(i64[i]);
        i32.reset();
        i64.reset();
        mode = F64;
    }
    // Gives every value of the segment `to` places (more than it has), when
    // they all still fit in 32 bits. Each reads back as the same double:
    // m * 10^j / 10^(p + j) and m / 10^p are the same number rounded once.
    bool rescale(int to) {
        const int64_t f = kPow10i[to - places];
        const int64_t most = std::numeric_limits<int32_t>::max() / f;
        for (uint32_t i = 0; i < cap; ++i)
            if (i32[i] > most || i32[i] < -most) return false;
        for (uint32_t i = 0; i < cap; ++i) i32[i] = static_cast<int32_t>(i32[i] * f);
        places = static_cast<uint8_t>(to);
        mode = Dec;
        return true;
    }
    // v as a whole number of 10^-k for the fewest places k from the
    // segment's own up to six, when that fits in 32 bits.
    bool put_decimal(uint32_t r, double v) {
        for (int k = places; k <= kMaxPlaces; ++k) {
            const double x = v * kPow10[k];
            // More places only make it larger; NaN and infinities stop here too.
            if (!(std::fabs(x) < 2147483647.5)) return false;
            // The nearest whole number (without a call to the maths library:
            // whatever the candidate, the test below decides).
            const double m = static_cast<double>(static_cast<int64_t>(x + (x < 0 ? -0.5 : 0.5)));
            if (m / kPow10[k] != v) continue;
            if (k > places && !rescale(k)) return false;
            i32[r] = static_cast<int32_t>(m);
            return true;
        }
        return false;
    }
    void put_int(uint32_t r, int64_t v) {
        expand();
        if (mode == Dec) {
            const int64_t most = std::numeric_limits<int32_t>::max() / kPow10i[places];
            if (v >= -most && v <= most) {
                i32[r] = static_cast<int32_t>(v * kPow10i[places]);
                return;
            }
            widen_to_f64();
        }
        if (mode == I32) {
            if (v >= std::numeric_limits<int32_t>::min() &&
                v <= std::numeric_limits<int32_t>::max()) {
                i32[r] = static_cast<int32_t>(v);
                return;
            }
            widen_to_i64();
        }
        if (mode == I64)
            i64[r] = v;
        else
            f64[r] = static_cast<double>(v);
    }
    void put_date(uint32_t r, int64_t v) {
        expand();
        if (mode == Day) {
            const int64_t d = v / kDay;
            if (v % kDay == 0 && d >= std::numeric_limits<int32_t>::min() &&
                d <= std::numeric_limits<int32_t>::max()) {
                i32[r] = static_cast<int32_t>(d);
                return;
            }
            i64.reset(new int64_t[cap]);
            for (uint32_t i = 0; i < cap; ++i) i64[i] = int64_t(i32[i]) * kDay;
            i32.reset();
            mode = I64;
        }
        i64[r] = v;
    }
    void put_real(uint32_t r, double v) {
        expand();
        if ((mode == I32 || mode == Dec) && put_decimal(r, v)) return;
        if (mode != F64) {
            double t = std::trunc(v);
            if (t == v && std::fabs(v) < 9.0e15) {
                put_int(r, static_cast<int64_t>(v));
                return;
            }
            widen_to_f64();
        }
        f64[r] = v;
    }
    int64_t int_at(uint32_t r) const {
        switch (mode) {
            case I32:
                return i32[r];
            case U8:
                return u8[r];
            case I16:
                return static_cast<int16_t>(u16[r]);
            case I64:
                return i64[r];
            case Day:
                return int64_t(i32[r]) * kDay;
            case Dec:
                return to_int64(real_at(r));
            case F64:
                return to_int64(f64[r]);  // held to 64 bits: 1e300 or infinity is no int
            default:
                return 0;
        }
    }
    double real_at(uint32_t r) const {
        switch (mode) {
            case I32:
                return i32[r];
            case U8:
                return u8[r];
            case I16:
                return static_cast<int16_t>(u16[r]);
            case I64:
                return static_cast<double>(i64[r]);
            case Day:
                return static_cast<double>(int64_t(i32[r]) * kDay);
            case Dec:
                return i32[r] / kPow10[places];
            case F64:
                return f64[r];
            default:
                return 0;
        }
    }
    std::string_view text_at(uint32_t r) const {
        if (!rewritten.empty()) {
            auto it = rewritten.find(r);
            if (it != rewritten.end()) return it->second;
        }
        if (r >= filled) return {};
        if (mode == Dic) {
            const uint32_t c = code_at(r);
            return std::string_view(arena.data() + off[c], off[c + 1] - off[c]);
        }
        if (!off) return std::string_view(arena.data() + size_t(r) * width, width);
        return std::string_view(arena.data() + off[r], off[r + 1] - off[r]);
    }
    void put_text(uint32_t r, std::string_view v) {
        expand();
        if (r < filled) {
            rewritten[r] = std::string(v);
            return;
        }
        if (!off) {
            // Rows skipped so far are empty texts, so they fit only a width of 0.
            uint32_t w = width != kNoWidth ? width : (r > filled ? 0 : uint32_t(v.size()));
            if (v.size() == w && (r == filled || w == 0)) {
                width = w;
                arena.append(v.data(), v.size());
                filled = r + 1;
                return;
            }
            // A text of another length: from here on each row has its offset.
            off.reset(new uint32_t[cap + 1]);
            for (uint32_t i = 0; i <= filled; ++i) off[i] = i * (width == kNoWidth ? 0 : width);
        }
        while (filled < r) {  // rows skipped so far stay empty
            off[filled + 1] = off[filled];
            ++filled;
        }
        arena.append(v.data(), v.size());
        off[r + 1] = static_cast<uint32_t>(arena.size());
        filled = r + 1;
    }
    size_t bytes() const {
        size_t b = sizeof(*this);
        b += cap / 8;
        if (i32) b += size_t(cap) * 4;
        if (i64) b += size_t(cap) * 8;
        if (f64) b += size_t(cap) * 8;
        if (off) b += (mode == Dic ? size_t(entries) + 1 : size_t(cap) + 1) * 4;
        if (u8) b += cap;
        if (u16) b += size_t(cap) * 2;
        if (mode == Txt || mode == Dic) b += arena.capacity();
        for (const auto& [k, v] : rewritten) b += 32 + v.capacity();
        return b;
    }
};

ColumnStore::ColumnStore(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds)) {
    segments_.resize(kinds_.size());
}
ColumnStore::ColumnStore() = default;
ColumnStore::ColumnStore(ColumnStore&&) noexcept = default;
ColumnStore& ColumnStore::operator=(ColumnStore&&) noexcept = default;
ColumnStore::~ColumnStore() = default;

void ColumnStore::clear() {
    for (auto& c : segments_) c.clear();
    rows_ = 0;
    room_ = 0;
}

namespace {
// A new segment starts with room for this many rows and doubles from there;
// when a store is made of a few rows at once (a crosstab of a few rows with a
// column per school has hundreds of thousands of columns) it holds just those.
constexpr uint32_t kFirstRows = 1024;
uint32_t rows_for(uint64_t need, uint32_t have, bool all_at_once) {
    const uint64_t first = all_at_once ? std::min<uint64_t>(kFirstRows, need) : kFirstRows;
    uint64_t to = std::max<uint64_t>(have ? uint64_t(have) * 2 : first, need);
    to = (to + 63) / 64 * 64;
    return static_cast<uint32_t>(std::min<uint64_t>(to, kSegmentRows));
}
}  // namespace

uint32_t ColumnStore::append_rows(uint32_t n) {
    uint32_t first = rows_;
    uint64_t total = uint64_t(rows_) + n;
    if (total > room_) {
        size_t need = static_cast<size_t>((total + kSegmentRows - 1) / kSegmentRows);
        for (size_t c = 0; c < kinds_.size(); ++c) {
            auto& segs = segments_[c];
            // Every segment but the last is full.
            for (size_t i = 0; i < segs.size(); ++i) {
                uint64_t in = std::min<uint64_t>(total - i * uint64_t(kSegmentRows), kSegmentRows);
                if (segs[i]->cap < in) segs[i]->grow(rows_for(in, segs[i]->cap, n > 1));
            }
            while (segs.size() < need) {
                uint64_t in =
                    std::min<uint64_t>(total - segs.size() * uint64_t(kSegmentRows), kSegmentRows);
                uint32_t rows = rows_for(in, 0, n > 1);
                // The previous segment's texts are a good guess for the next.
                size_t hint =
                    segs.empty() ? 0 : segs.back()->arena.size() * rows / kSegmentRows + 64;
                segs.push_back(std::make_unique<Segment>(kinds_[c], rows, hint));
            }
        }
        room_ = segments_.empty() || segments_[0].empty()
                    ? total
                    : (need - 1) * uint64_t(kSegmentRows) + segments_[0].back()->cap;
    }
    rows_ = static_cast<uint32_t>(total);
    return first;
}

uint32_t ColumnStore::append_row() {
    return append_rows(1);
}

ColumnStore::Segment& ColumnStore::seg(uint32_t row, size_t col) const {
    return *segments_[col][row / kSegmentRows];
}

bool ColumnStore::is_null(uint32_t row, size_t col) const {
    return seg(row, col).null(row % kSegmentRows);
}

int64_t ColumnStore::get_int(uint32_t row, size_t col) const {
    return seg(row, col).int_at(row % kSegmentRows);
}

double ColumnStore::get_real(uint32_t row, size_t col) const {
    return seg(row, col).real_at(row % kSegmentRows);
}

std::string_view ColumnStore::get_text(uint32_t row, size_t col) const {
    return seg(row, col).text_at(row % kSegmentRows);
}

namespace {
// Rows [first, first + n) of one column, a segment at a time, with the
// segment's form looked at once per run of rows.
template <class T, class Read>
void read_run(const ColumnStore& st, uint32_t first, uint32_t n, T* values, uint8_t* nulls,
              Read&& read) {
    for (uint32_t done = 0; done < n;) {
        const uint32_t row = first + done;
        const uint32_t r = row % kSegmentRows;
        const uint32_t m = std::min(n - done, kSegmentRows - r);
        read(row, r, m, values + done, nulls + done);
        done += m;
    }
    (void)st;
}
}  // namespace

void ColumnStore::read_ints(size_t col, uint32_t first, uint32_t n, int64_t* values,
                            uint8_t* nulls) const {
    read_run(*this, first, n, values, nulls,
             [&](uint32_t row, uint32_t r, uint32_t m, int64_t* v, uint8_t* nl) {
                 const Segment& s = seg(row, col);
                 for (uint32_t k = 0; k < m; ++k) nl[k] = s.null(r + k);
                 switch (s.mode) {
                     case Segment::U8:
                         for (uint32_t k = 0; k < m; ++k) v[k] = nl[k] ? 0 : s.u8[r + k];
                         break;
                     case Segment::I16:
                         for (uint32_t k = 0; k < m; ++k)
                             v[k] = nl[k] ? 0 : static_cast<int16_t>(s.u16[r + k]);
                         break;
                     case Segment::I32:
                         for (uint32_t k = 0; k < m; ++k) v[k] = nl[k] ? 0 : s.i32[r + k];
                         break;
                     default:
                         for (uint32_t k = 0; k < m; ++k) v[k] = nl[k] ? 0 : s.int_at(r + k);
                         break;
                 }
             });
}

void ColumnStore::read_numbers(size_t col, uint32_t first, uint32_t n, double* values,
                               uint8_t* nulls) const {
    read_run(*this, first, n, values, nulls,
             [&](uint32_t row, uint32_t r, uint32_t m, double* v, uint8_t* nl) {
                 const Segment& s = seg(row, col);
                 for (uint32_t k = 0; k < m; ++k) {
                     nl[k] = s.null(r + k);
                     v[k] = nl[k] ? 0 : s.real_at(r + k);
                 }
             });
}

Value ColumnStore::get(uint32_t row, size_t col) const {
    const Segment& s = seg(row, col);
    uint32_t r = row % kSegmentRows;
    if (s.null(r)) return Value();
    switch (kinds_[col]) {
        case ColumnKind::Integer:
            return Value(static_cast<long long>(s.int_at(r)));
        case ColumnKind::Real:
            return Value(s.real_at(r));
        case ColumnKind::Date:
            return Value(unpack_date(s.int_at(r)));
        case ColumnKind::Text:
            return Value(std::string(s.text_at(r)));
    }
    return Value();
}

void ColumnStore::set_null(uint32_t row, size_t col) {
    seg(row, col).set_null_bit(row % kSegmentRows, true);
}

void ColumnStore::set_int(uint32_t row, size_t col, int64_t v) {
    Segment& s = seg(row, col);
    uint32_t r = row % kSegmentRows;
    if (kinds_[col] == ColumnKind::Text) {
        s.put_text(r, std::to_string(v));
    } else if (kinds_[col] == ColumnKind::Date) {
        s.put_date(r, v);
    } else {
        s.put_int(r, v);
    }
    s.set_null_bit(r, false);
}

void ColumnStore::set_real(uint32_t row, size_t col, double v) {
    Segment& s = seg(row, col);
    uint32_t r = row % kSegmentRows;
    switch (kinds_[col]) {
        case ColumnKind::Text:
            s.put_text(r, number_to_text(v));
            break;
        case ColumnKind::Integer:
            s.put_int(r, to_int64(v));
            break;
        case ColumnKind::Real:
            s.put_real(r, v);
            break;
        case ColumnKind::Date:
            s.put_date(r, to_int64(v));
            break;
    }
    s.set_null_bit(r, false);
}

void ColumnStore::set_text(uint32_t row, size_t col, std::string_view v) {
    Segment& s = seg(row, col);
    uint32_t r = row % kSegmentRows;
    switch (kinds_[col]) {
        case ColumnKind::Text:
            s.put_text(r, v);
            break;
        case ColumnKind::Integer:
            s.put_int(r, static_cast<int64_t>(std::trunc(text_to_double(v))));
            break;
        case ColumnKind::Real:
            s.put_real(r, text_to_double(v));
            break;
        case ColumnKind::Date: {
            DateTime d;
            if (!parse_date(v, d)) {
                s.set_null_bit(r, true);
                return;
            }
            s.put_date(r, pack_date(d));
            break;
        }
    }
    s.set_null_bit(r, false);
}

void ColumnStore::set(uint32_t row, size_t col, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null:
            set_null(row, col);
            break;
        case ValueKind::Integer:
            set_int(row, col, v.to_int());
            break;
        case ValueKind::Real:
            set_real(row, col, v.to_double());
            break;
        case ValueKind::Text:
            set_text(row, col, *v.text_ptr());
            break;
        case ValueKind::Date:
            if (kinds_[col] == ColumnKind::Date) {
                Segment& s = seg(row, col);
                s.put_date(row % kSegmentRows, pack_date(v.to_date()));
                s.set_null_bit(row % kSegmentRows, false);
            } else {
                set_text(row, col, v.to_string());
            }
            break;
    }
}

void ColumnStore::Appender::next_row() {
    uint32_t row = s_.append_row();
    at_ = row % kSegmentRows;
    if (compact_ && at_ == 0 && row > 0)
        for (auto& segs : s_.segments_) segs[row / kSegmentRows - 1]->compact();
    if (!started_ || at_ == 0) {
        segs_.resize(s_.kinds_.size());
        for (size_t c = 0; c < segs_.size(); ++c)
            segs_[c] = s_.segments_[c][row / kSegmentRows].get();
        started_ = true;
    }
}

void ColumnStore::Appender::put_int(size_t col, int64_t v) {
    Segment& s = *segs_[col];
    switch (s_.kinds_[col]) {
        case ColumnKind::Text:
            s.put_text(at_, std::to_string(v));
            break;
        case ColumnKind::Date:
            s.put_date(at_, v);
            break;
        default:
            s.put_int(at_, v);
            break;
    }
    s.set_null_bit(at_, false);
}

void ColumnStore::Appender::put_real(size_t col, double v) {
    Segment& s = *segs_[col];
    switch (s_.kinds_[col]) {
        case ColumnKind::Real:
            s.put_real(at_, v);
            break;
        case ColumnKind::Integer:
            s.put_int(at_, static_cast<int64_t>(std::trunc(v)));
            break;
        case ColumnKind::Text:
            s.put_text(at_, number_to_text(v));
            break;
        case ColumnKind::Date:
            s.put_date(at_, static_cast<int64_t>(v));
            break;
    }
    s.set_null_bit(at_, false);
}

void ColumnStore::Appender::put_text(size_t col, std::string_view v) {
    Segment& s = *segs_[col];
    switch (s_.kinds_[col]) {
        case ColumnKind::Text:
            s.put_text(at_, v);
            break;
        case ColumnKind::Integer:
            s.put_int(at_, static_cast<int64_t>(std::trunc(text_to_double(v))));
            break;
        case ColumnKind::Real:
            s.put_real(at_, text_to_double(v));
            break;
        case ColumnKind::Date: {
            DateTime d;
            if (!parse_date(v, d)) return;  // not a date: the cell stays null
            s.put_date(at_, pack_date(d));
            break;
        }
    }
    s.set_null_bit(at_, false);
}

ColumnStore::RowReader::RowReader(const ColumnStore& store)
    : s_(store), segs_(store.kinds_.size()), cells_(store.kinds_.size()) {}

const ColumnStore::CellView* ColumnStore::RowReader::read(uint32_t row) {
    const uint32_t si = row / kSegmentRows, r = row % kSegmentRows;
    if (si != seg_) {
        for (size_t c = 0; c < segs_.size(); ++c) segs_[c] = s_.segments_[c][si].get();
        seg_ = si;
    }
    // A scan in storage order reads some forty arrays at once, more streams
    // than the processor follows by itself: each is fetched rows ahead.
    constexpr uint32_t kAhead = 64;
    const bool ahead = (r & 7) == 0;
    for (size_t c = 0; c < segs_.size(); ++c) {
        const Segment& s = *segs_[c];
        CellView& v = cells_[c];
        if (ahead && r + kAhead < s.cap) s.prefetch(r + kAhead);
        v.null = s.null(r);
        if (v.null) continue;
        switch (s_.kinds_[c]) {
            case ColumnKind::Text:
                v.t = s.text_at(r);
                break;
            case ColumnKind::Real:
                v.r = s.real_at(r);
                v.places = -1;
                if (s.mode == Segment::Dec) {
                    v.i = s.i32[r];
                    v.places = s.places;
                }
                break;
            default:
                v.i = s.int_at(r);
                break;
        }
    }
    return cells_.data();
}

bool ColumnStore::dictionary(uint32_t row, size_t col, Dictionary& out) const {
    const Segment& s = seg(row, col);
    if (s.mode != Segment::Dic || !s.rewritten.empty()) return false;
    out.first_row = row / kSegmentRows * kSegmentRows;
    out.rows = std::min<uint32_t>(s.filled, rows_ - out.first_row);
    out.entries = s.entries;
    out.u8 = s.u8.get();
    out.u16 = s.u16.get();
    out.arena = s.arena.data();
    out.off = s.off.get();
    return true;
}

void ColumnStore::compact() {
    for (auto& segs : segments_)
        for (auto& seg : segs) seg->compact();
}

size_t ColumnStore::memory_bytes() const {
    size_t b = sizeof(*this);
    for (const auto& c : segments_)
        for (const auto& s : c) b += s->bytes();
    return b;
}

}  // namespace rt::report
