#include "runtime/report/report.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/detail/sort_order.h"

// The report's sort and filter: criteria parsed into keys and expressions,
// the rows ordered and split between the primary and filtered buffers.

namespace rt::report {

namespace {

// Splits "a A, f(b, c) D" at the commas outside parentheses and quotes.
std::vector<std::string> split_criteria(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == '~' && i + 1 < s.size()) {
                cur += c;
                cur += s[++i];
                continue;
            }
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

}  // namespace

namespace {

// A row's place in a text sort: 8 bytes of its text from the current depth
// on, big-endian so that integer order is byte order, and how many text bytes
// they hold (9: the text goes on). Descending order inverts both.
struct PrefixItem {
    uint64_t key;
    uint32_t len;
    uint32_t seq;  // the row's place before the sort, which keeps it stable
};

void load_prefix(PrefixItem& it, std::string_view t, size_t depth, bool asc) {
    size_t rem = t.size() > depth ? t.size() - depth : 0;
    uint64_t k = 0;
    if (rem >= 8) {
        std::memcpy(&k, t.data() + depth, 8);
        k = __builtin_bswap64(k);
    } else {
        for (size_t i = 0; i < rem; ++i)
            k |= uint64_t(static_cast<unsigned char>(t[depth + i])) << (56 - 8 * i);
    }
    uint32_t len = rem > 8 ? 9 : static_cast<uint32_t>(rem);
    it.key = asc ? k : ~k;
    it.len = asc ? len : 9 - len;
    (void)0;
}

// The rows of `order` stably sorted by one text column: the keys are sorted
// as flat 16-byte items, and only rows whose first 8n bytes tie are read
// again, 8 bytes further on, so the comparisons stay in one array instead of
// chasing texts through the store. Nulls come first ascending, last
// descending, as compare_for_sort orders them.
void sort_by_text(std::vector<uint32_t>& order, const ColumnStore& store, int col, bool asc) {
    const size_t n = order.size();
    std::vector<std::string_view> text(n);
    std::vector<uint32_t> nulls;
    std::vector<PrefixItem> items;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t idx = order[i];
        if (store.is_null(idx, col)) {
            nulls.push_back(idx);
            continue;
        }
        text[i] = store.get_text(idx, col);
        PrefixItem it;
        it.seq = static_cast<uint32_t>(i);
        load_prefix(it, text[i], 0, asc);
        items.push_back(it);
    }
    auto less = [](const PrefixItem& a, const PrefixItem& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.len != b.len) return a.len < b.len;
        return a.seq < b.seq;
    };
    const uint32_t goes_on = asc ? 9 : 0;
    struct Range {
        size_t b, e, depth;
    };
    std::vector<Range> todo{{0, items.size(), 0}};
    while (!todo.empty()) {
        Range r = todo.back();
        todo.pop_back();
        if (r.depth > 0)
            for (size_t i = r.b; i < r.e; ++i)
                load_prefix(items[i], text[items[i].seq], r.depth, asc);
        std::sort(items.begin() + r.b, items.begin() + r.e, less);
        for (size_t i = r.b; i < r.e;) {
            size_t j = i + 1;
            while (j < r.e && items[j].key == items[i].key && items[j].len == items[i].len) ++j;
            if (j - i > 1 && items[i].len == goes_on) todo.push_back({i, j, r.depth + 8});
            i = j;
        }
    }
    std::vector<uint32_t> out;
    out.reserve(n);
    if (asc) out = nulls;
    for (const PrefixItem& it : items) out.push_back(order[it.seq]);
    if (!asc) out.insert(out.end(), nulls.begin(), nulls.end());
    order = std::move(out);
}

}  // namespace

int Report::SetSort(const std::optional<std::string>& criteria) {
    succeed();
    std::optional<std::string> text = criteria;
    if (!text) {
        if (!prompt_) return fail(StatusCode::Cancelled, {});
        text = prompt_(CriterionKind::Sort, *this);
        if (!text) return fail(StatusCode::Cancelled, {});
    }
    std::vector<std::pair<Expression, bool>> keys;
    if (!Trim(*text).empty()) {
        for (const std::string& raw : split_criteria(*text)) {
            std::string item = Trim(raw);
            if (item.empty())
                return fail(StatusCode::BadCriterion, "Sort criteria are not valid: an empty item");
            bool asc = true;
            size_t blank = item.find_last_of(" \t");
            if (blank != std::string::npos) {
                std::string dir = Upper(item.substr(blank + 1));
                if (dir == "A" || dir == "D") {
                    asc = dir == "A";
                    item = Trim(item.substr(0, blank));
                }
            }
            Expression e;
            std::string err;
            if (!e.parse(item, this, err))
                return fail(StatusCode::BadCriterion, "Sort criteria are not valid: " + err);
            keys.emplace_back(std::move(e), asc);
        }
    }
    sort_keys_ = std::move(keys);
    def_.source.sort = Trim(*text);
    return 1;
}

int Report::Sort() {
    if (!has_definition_) return -1;
    if (sort_keys_.empty() || primary_.size() < 2) return 1;
    uint32_t current = current_row_ > 0 ? primary_[current_row_ - 1] : 0;
    if (sort_keys_.size() == 1 && sort_keys_[0].first.single_column() >= 0 &&
        store_.kind(sort_keys_[0].first.single_column()) == ColumnKind::Text) {
        sort_by_text(primary_, store_, sort_keys_[0].first.single_column(), sort_keys_[0].second);
    } else {
        sort_by_keys();
    }
    if (current_row_ > 0)
        current_row_ = static_cast<long>(std::find(primary_.begin(), primary_.end(), current) -
                                         primary_.begin()) +
                       1;
    ++generation_;
    notify(Change::Rows);
    return 1;
}

namespace {

// Each key is read once per row into a flat vector (by storage index), so
// the comparisons touch no segment lookups: texts as views into the
// store, numbers and dates as numbers, other expressions as values.
struct SortKey {
    enum Form { Text, Number, Integer, Any } form = Any;
    bool asc = true;
    std::vector<uint8_t> null;
    std::vector<std::string_view> text;
    std::vector<double> number;
    std::vector<int64_t> integer;
    std::vector<Value> values;
    ColumnValues computed;  // holds the texts of a computed Text key
};

// The key of one stored column, read straight from the store.
void read_column_key(SortKey& k, const ColumnStore& store, const std::vector<uint32_t>& primary,
                     int col) {
    using Key = SortKey;
    const uint32_t nstore = store.row_count();
    ColumnKind kind = store.kind(col);
    k.form = kind == ColumnKind::Text   ? Key::Text
             : kind == ColumnKind::Real ? Key::Number
                                        : Key::Integer;
    k.null.assign(nstore, 0);
    if (k.form == Key::Text)
        k.text.resize(nstore);
    else if (k.form == Key::Number)
        k.number.resize(nstore);
    else
        k.integer.resize(nstore);
    for (uint32_t idx : primary) {
        if (store.is_null(idx, col)) {
            k.null[idx] = 1;
            continue;
        }
        if (k.form == Key::Text)
            k.text[idx] = store.get_text(idx, col);
        else if (k.form == Key::Number)
            k.number[idx] = store.get_real(idx, col);
        else
            k.integer[idx] = store.get_int(idx, col);
    }
}

// The key of an expression computed a column at a time into k.computed;
// numbers and texts compare as compare_for_sort has them, so they sort in
// flat keys too.
void read_computed_key(SortKey& k, const std::vector<uint32_t>& primary, uint32_t nstore) {
    using Key = SortKey;
    const ColumnValues& v = k.computed;
    k.form = v.numbers_only() ? Key::Number : v.texts_only() ? Key::Text : Key::Any;
    k.null.assign(nstore, 0);
    if (k.form == Key::Number)
        k.number.resize(nstore);
    else if (k.form == Key::Text)
        k.text.resize(nstore);
    else
        k.values.resize(nstore);
    for (size_t i = 0; i < primary.size(); ++i) {
        const uint32_t idx = primary[i];
        if (k.form == Key::Any)
            k.values[idx] = v.value(i);
        else if (v.kind_at(i) == ValueKind::Null)
            k.null[idx] = 1;
        else if (k.form == Key::Number)
            k.number[idx] = v.number(i);
        else
            k.text[idx] = v.text_at(i);
    }
}

}  // namespace

void Report::sort_by_keys() {
    using Key = SortKey;
    std::vector<Key> keys;
    const uint32_t nstore = store_.row_count();
    for (const auto& [expr, asc] : sort_keys_) {
        Key k;
        k.asc = asc;
        int col = expr.single_column();
        if (col >= 0) {
            read_column_key(k, store_, primary_, col);
        } else if (expr.evaluate_rows(store_, primary_, k.computed)) {
            read_computed_key(k, primary_, nstore);
        } else {
            k.values.resize(nstore);
            EvalContext ctx{this, 0, 1, 1};
            for (long r = 1; r <= RowCount(); ++r) {
                ctx.row = r;
                k.values[primary_[r - 1]] = expr.evaluate(ctx);
            }
        }
        keys.push_back(std::move(k));
    }
    if (keys.size() == 1 && keys[0].form == Key::Number)
        return detail::sort_by_number(primary_, keys[0].null, keys[0].number, keys[0].asc);
    if (keys.size() == 1 && keys[0].form == Key::Integer)
        return detail::sort_by_number(primary_, keys[0].null, keys[0].integer, keys[0].asc);
    auto cmp = [&](uint32_t a, uint32_t b) {
        for (const Key& k : keys) {
            int c = 0;
            if (k.form == Key::Any) {
                c = detail::compare_for_sort(k.values[a], k.values[b]);
            } else if (k.null[a] || k.null[b]) {
                c = k.null[a] == k.null[b] ? 0 : (k.null[a] ? -1 : 1);
            } else if (k.form == Key::Text) {
                int r = k.text[a].compare(k.text[b]);
                c = r < 0 ? -1 : (r > 0 ? 1 : 0);
            } else if (k.form == Key::Number) {
                double x = k.number[a], y = k.number[b];
                c = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                int64_t x = k.integer[a], y = k.integer[b];
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (c != 0) return k.asc ? c < 0 : c > 0;
        }
        return false;
    };
    std::stable_sort(primary_.begin(), primary_.end(), cmp);
}

int Report::SetFilter(const std::optional<std::string>& criteria) {
    succeed();
    std::optional<std::string> text = criteria;
    if (!text) {
        if (!prompt_) return fail(StatusCode::Cancelled, {});
        text = prompt_(CriterionKind::Filter, *this);
        if (!text) return fail(StatusCode::Cancelled, {});
    }
    Expression e;
    if (!Trim(*text).empty()) {
        std::string err;
        if (!e.parse(*text, this, err))
            return fail(StatusCode::BadCriterion, "Filter is not valid: " + err);
    }
    filter_expr_ = std::move(e);
    def_.source.filter = Trim(*text);
    return 1;
}

int Report::Filter() {
    if (!has_definition_) return -1;
    const bool had_current = current_row_ > 0;
    const uint32_t current =
        current_row_ > 0 && current_row_ <= RowCount() ? primary_[current_row_ - 1] : 0;
    // Rows that pass keep their order; rows coming back from the filter
    // buffer follow in their retrieval order.
    std::vector<uint32_t> all = std::move(primary_);
    primary_.clear();
    std::vector<uint32_t> back = std::move(filtered_);
    filtered_.clear();
    std::sort(back.begin(), back.end());
    all.insert(all.end(), back.begin(), back.end());
    std::vector<uint32_t> keep, out;
    long current_at = 0;  // 1-based place of the current row among the kept ones
    if (filter_expr_.empty()) {
        keep = std::move(all);
        if (had_current) {
            auto it = std::find(keep.begin(), keep.end(), current);
            if (it != keep.end()) current_at = static_cast<long>(it - keep.begin()) + 1;
        }
    } else {
        // Evaluate against the union, so rowcount() and aggregates see every row.
        std::vector<uint8_t> pass;
        if (!filter_expr_.evaluate_rows(store_, all, pass)) {
            primary_ = all;
            ++generation_;
            pass.resize(all.size());
            EvalContext ctx{this, 0, 1, 1};
            for (long r = 1; r <= static_cast<long>(all.size()); ++r) {
                ctx.row = r;
                pass[r - 1] = filter_expr_.evaluate_bool(ctx) ? 1 : 0;
            }
        }
        // Both buffers are made at their final size (and one more, as each
        // row is written to both and counted in one), then filled in one
        // pass without a branch per row: which rows pass is data, not a
        // pattern the processor can guess.
        const size_t kept = static_cast<size_t>(std::count(pass.begin(), pass.end(), 1));
        keep.resize(kept + 1);
        out.resize(all.size() - kept + 1);
        uint32_t* kp = keep.data();
        uint32_t* op = out.data();
        size_t k = 0, o = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            const uint32_t idx = all[i];
            const size_t p = pass[i] == 1;
            kp[k] = idx;
            op[o] = idx;
            k += p;
            o += 1 - p;
        }
        keep.resize(kept);
        out.resize(all.size() - kept);
        if (had_current)
            for (size_t i = 0, at = 0; i < all.size(); ++i) {
                if (pass[i] != 1) continue;
                ++at;
                if (all[i] == current) {
                    current_at = static_cast<long>(at);
                    break;
                }
            }
    }
    primary_ = std::move(keep);
    filtered_ = std::move(out);
    current_row_ = 0;
    if (had_current)
        current_row_ = current_at ? current_at : (RowCount() > 0 ? 1 : 0);
    else if (RowCount() > 0)
        current_row_ = 1;
    ++generation_;
    notify(Change::Rows);
    return 1;
}

}  // namespace rt::report
