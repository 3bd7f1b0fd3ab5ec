#include "runtime/report/crosstab.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "runtime/base/names.h"
#include "runtime/base/text.h"

namespace rt::report {

namespace {

// cross_tabulate adds this same gap when it works out the step between repeated value blocks, so
// the layout and the pivot must use one value.
constexpr int kGap = 9;  // between neighbouring columns
// A dense cell array larger than this would take gigabytes: refused.
constexpr size_t kMaxCells = 20'000'000;

std::string lower_name(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Index of the first source column with this name, or -1. Only the name asked for is trimmed, not
// the source names.
int source_index(const std::vector<ColumnDef>& sources, const std::string& name) {
    std::string n = Trim(name);
    for (size_t i = 0; i < sources.size(); ++i)
        if (rt::same_name(sources[i].name, n)) return static_cast<int>(i);
    return -1;
}

// Column names of the pivoted values and totals, one per value aggregate:
// the aggregated column's name, unless a row column or an earlier value
// already has it.
struct ValueNames {
    // Parallel to the definition's values: index v in each of the three vectors belongs to
    // ct.values[v].
    std::vector<CrosstabAggregate> aggregates;
    std::vector<std::string> base, total;
};

// With row "grade" and values sum(boys), count(boys), sum(boys), the bases are boys, count_boys
// and sum_boys, and the totals grand_sum_boys, grand_count_boys and grand_sum_boys_v2. The result
// depends on the definition alone; lay_out_crosstab, layout_of and cross_tabulate each call it
// again and find objects by these names, so it must stay deterministic.
ValueNames value_names(const CrosstabDef& ct) {
    ValueNames n;
    std::vector<std::string> taken;
    for (const auto& r : ct.rows) taken.push_back(lower_name(Trim(r)));
    // Tries the wanted name, then the alternative, then numbered forms of the alternative from _v2
    // on. The chosen name joins `taken`, so a later call cannot get it again.
    auto unique = [&](std::string name, const std::string& alt) {
        auto used = [&](const std::string& s) {
            return std::find(taken.begin(), taken.end(), s) != taken.end();
        };
        if (used(name)) name = alt;
        std::string base = name;
        for (int k = 2; used(name); ++k) name = base + "_v" + std::to_string(k);
        taken.push_back(name);
        return name;
    };
    for (const auto& v : ct.values) {
        CrosstabAggregate a;
        std::string err;
        // The outcome is not tested here. A value that does not parse leaves `a` as constructed
        // but still takes its place, which keeps the indexes in step with ct.values.
        parse_crosstab_value(v, a, err);
        n.aggregates.push_back(a);
        n.base.push_back(unique(a.column, a.function + "_" + a.column));
    }
    // Totals are named after all the bases, so on a clash the base keeps its name and the total
    // gets the suffix.
    for (const auto& a : n.aggregates)
        n.total.push_back(
            unique("grand_" + a.function + "_" + a.column, "grand_" + a.function + "_" + a.column));
    return n;
}

std::string value_label(const CrosstabAggregate& a) {
    return (a.function == "count" ? "Count Of " : "Sum Of ") + label_of(a.column);
}

// The name of the c-th copy of a template object of value column `base`:
// "totboys" -> "totboys_1", "totboys_t" -> "totboys_1_t", "totboys_sum" -> "totboys_1_sum".
std::string copy_name(const std::string& name, const std::string& base, int c) {
    // The first copy keeps the design's name, as column_name in cross_tabulate does for the first
    // column value. The two must number alike, because headings are later found by matching column
    // names to object names.
    if (c == 0) return name;
    std::string suffix = "_" + std::to_string(c);
    // The character after the base must be '_' or the end, so an object "totboys2" is not split as
    // if it belonged to "totboys".
    if (rt::starts_with_name(name, base) &&
        (name.size() == base.size() || name[base.size()] == '_'))
        return name.substr(0, base.size()) + suffix + name.substr(base.size());
    // Objects not named after the value column still keep "_t" at the end: "note_t" becomes
    // "note_1_t".
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "_t") == 0)
        return name.substr(0, name.size() - 2) + suffix + "_t";
    return name + suffix;
}

// Replaces the name `from` (whole words outside quotes, any case) by `to`.
std::string replace_name(const std::string& text, const std::string& from, const std::string& to) {
    // With from "boys" and to "boys_1", "sum(boys for all )" becomes "sum(boys_1 for all )", while
    // boys_sum and 'boys' in quotes stay as they are.
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (quote) {
            out += c;
            // A tilde escapes the next character inside quotes. Both are copied together so that
            // an escaped quote does not end the string early.
            if (c == '~' && i + 1 < text.size())
                out += text[++i];
            else if (c == quote)
                quote = 0;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (ident_char(c)) {
            size_t j = i;
            while (j < text.size() && ident_char(text[j])) ++j;
            // The whole run of name characters is compared at once, which is why a longer name
            // that merely contains `from` is left alone.
            std::string_view word(text.data() + i, j - i);
            out += rt::same_name(word, from) ? to : std::string(word);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// A header text in a value column's slot that is repeated with it though
// its text shows no column value: named after the value column
// ("totboys_label_t", the value's label over each of its columns).
bool repeated_text(const std::string& name, const std::string& base) {
    return name.size() > base.size() + 2 && rt::starts_with_name(name, base) &&
           name[base.size()] == '_' && name.compare(name.size() - 8, 8, "_label_t") == 0;
}

// ---- ordering of key values ------------------------------------------------

// A number at the start of a text ("11-20" -> 11), for ordering.
bool leading_number(std::string_view s, double& out) {
    // Accepts leading blanks, a sign, digits and an optional fraction, and ignores what follows.
    // It gives false when no digit comes before the point (".5") or when the number does not fit a
    // double.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == digits) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over.
    if (s[start] == '+') ++start;
    auto r = std::from_chars(s.data() + start, s.data() + i, out);
    return r.ec == std::errc();
}

// Numbers decide first, so "9" sorts before "11-20", which plain text order would reverse. Texts
// with equal numbers, such as "1" and "01", fall back to byte order and so still compare as
// different.
int compare_text(std::string_view a, std::string_view b) {
    double x, y;
    if (leading_number(a, x) && leading_number(b, y) && x != y) return x < y ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Nulls sort before values and equal each other, so a null key becomes the first row or column of
// the crosstab.
int compare_cells(const ColumnStore& s, size_t col, uint32_t a, uint32_t b) {
    bool na = s.is_null(a, col), nb = s.is_null(b, col);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (s.kind(col)) {
        case ColumnKind::Text:
            return compare_text(s.get_text(a, col), s.get_text(b, col));
        case ColumnKind::Real: {
            double x = s.get_real(a, col), y = s.get_real(b, col);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default: {
            int64_t x = s.get_int(a, col), y = s.get_int(b, col);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

// ---- distinct values -------------------------------------------------------

// Dense ids of the distinct values of one source column, in the order they
// first appear; the storage row where each first appears stands for it.
class DistinctValues {
  public:
    // Keeps a reference to the store, and the text map holds views of its texts, so the store must
    // outlive this object and stay unchanged while it is in use.
    DistinctValues(const ColumnStore& s, size_t col) : s_(s), col_(col), kind_(s.kind(col)) {}

    uint32_t id(uint32_t row) {
        if (s_.is_null(row, col_)) {
            if (null_id_ < 0) {
                null_id_ = static_cast<int64_t>(first_.size());
                first_.push_back(row);
            }
            return static_cast<uint32_t>(null_id_);
        }
        if (kind_ == ColumnKind::Text) {
            // A compacted segment numbers its texts: each code is looked up once.
            if (row - dict_.first_row >= dict_.rows) {
                have_dict_ = s_.dictionary(row, col_, dict_);
                if (have_dict_) {
                    ids_of_codes_.assign(dict_.entries, UINT32_MAX);
                } else {
                    dict_.first_row = row / kSegmentRows * kSegmentRows;
                    dict_.rows = kSegmentRows;
                }
            }
            if (have_dict_) {
                uint32_t& id = ids_of_codes_[dict_.code(row)];
                if (id == UINT32_MAX) id = text_id(dict_.text(dict_.code(row)), row);
                return id;
            }
            std::string_view v = s_.get_text(row, col_);
            // Source rows often come in runs of one value.
            if (last_ >= 0 && last_text_ == v) return static_cast<uint32_t>(last_);
            auto [it, added] = texts_.try_emplace(v, static_cast<uint32_t>(first_.size()));
            if (added) first_.push_back(row);
            last_text_ = v;
            last_ = it->second;
            return it->second;
        }
        int64_t key;
        if (kind_ == ColumnKind::Real) {
            double d = s_.get_real(row, col_);
            if (d == 0) d = 0;  // one key for 0 and -0
            std::memcpy(&key, &d, sizeof key);
        } else {
            key = s_.get_int(row, col_);
        }
        if (last_ >= 0 && last_key_ == key) return static_cast<uint32_t>(last_);
        auto [it, added] = numbers_.try_emplace(key, static_cast<uint32_t>(first_.size()));
        if (added) first_.push_back(row);
        last_key_ = key;
        last_ = it->second;
        return it->second;
    }
    const std::vector<uint32_t>& first_rows() const { return first_; }

  private:
    uint32_t text_id(std::string_view v, uint32_t row) {
        auto [it, added] = texts_.try_emplace(v, static_cast<uint32_t>(first_.size()));
        if (added) first_.push_back(row);
        return it->second;
    }
    ColumnStore::Dictionary dict_;  // of the segment last read (rows 0 until one is)
    bool have_dict_ = false;
    std::vector<uint32_t> ids_of_codes_;
    const ColumnStore& s_;
    size_t col_;
    ColumnKind kind_;
    std::unordered_map<std::string_view, uint32_t> texts_;
    std::unordered_map<int64_t, uint32_t> numbers_;
    std::vector<uint32_t> first_;
    int64_t null_id_ = -1;
    int64_t last_ = -1;
    int64_t last_key_ = 0;
    std::string_view last_text_;
};

// The keys of one side (rows or columns): a dense id per source row, ranked
// in ascending order of the key values.
struct KeySide {
    std::vector<size_t> cols;     // source columns of the key
    std::vector<uint32_t> ids;    // per source row: the rank of its key
    std::vector<uint32_t> first;  // per rank: a source row holding that key
};

// Numbers the distinct keys by first appearance, sorts those numbers by key value, then renumbers
// the rows. For values 30, 10, 30, 20 the ids are 0, 1, 0, 2 with first rows 0, 1, 3. Sorting
// gives the order 1, 2, 0, so side.ids ends as 2, 0, 2, 1 and side.first as 1, 3, 0.
void build_keys(const ColumnStore& s, KeySide& side) {
    const uint32_t n = s.row_count();
    side.ids.resize(n);
    std::vector<DistinctValues> parts;
    for (size_t c : side.cols) parts.emplace_back(s, c);
    std::vector<uint32_t> first;
    if (parts.size() == 1) {
        for (uint32_t i = 0; i < n; ++i) side.ids[i] = parts[0].id(i);
        first = parts[0].first_rows();
    } else {
        // Several key columns: the tuple of their ids, packed, names the key.
        std::unordered_map<std::string, uint32_t> tuples;
        // Each id takes a fixed four bytes, so different tuples cannot pack to the same string, as
        // (1, 12) and (11, 2) would if written as digits.
        std::string packed(4 * parts.size(), '\0');
        for (uint32_t i = 0; i < n; ++i) {
            for (size_t p = 0; p < parts.size(); ++p) {
                uint32_t id = parts[p].id(i);
                std::memcpy(&packed[4 * p], &id, 4);
            }
            auto [it, added] = tuples.try_emplace(packed, static_cast<uint32_t>(first.size()));
            if (added) first.push_back(i);
            side.ids[i] = it->second;
        }
    }
    std::vector<uint32_t> order(first.size());
    std::iota(order.begin(), order.end(), 0u);
    // Only one representative row per distinct key is compared, not each source row. Key columns
    // count in the order of side.cols, the first one that differs deciding.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (size_t c : side.cols) {
            int r = compare_cells(s, c, first[a], first[b]);
            if (r != 0) return r < 0;
        }
        return false;
    });
    std::vector<uint32_t> rank(first.size());
    side.first.resize(first.size());
    for (uint32_t r = 0; r < order.size(); ++r) {
        // Inverts the order: order[r] is the first-appearance id at rank r, and rank maps that id
        // back to r.
        rank[order[r]] = r;
        side.first[r] = first[order[r]];
    }
    for (uint32_t& id : side.ids) id = rank[id];
}

// ---- layout ----------------------------------------------------------------

ReportObject make_object(ObjectKind kind, const std::string& name, BandKind band, int x, int y,
                         int w, int h, int font_height) {
    ReportObject o = object_at(kind, name, band, x, y, w, h);
    o.font.height = font_height;
    return o;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// The layout asked for, its value and total columns widened to fit their
// labels when there are several values.
CrosstabLayout fitted_layout(const ValueNames& names, const CrosstabLayout& given) {
    CrosstabLayout L = given;
    if (names.aggregates.size() > 1) {
        // Each value column and row total is headed by its value's label:
        // wide enough for the longest (about 28 units a character of Arial
        // at 8 points, the layout measured without a screen).
        size_t longest = 0;
        for (const auto& a : names.aggregates) longest = std::max(longest, value_label(a).size());
        const int need = static_cast<int>(longest) * 28 * L.font_height / 8 + 24;
        L.value_width = std::max(L.value_width, need);
        L.total_width = std::max(L.total_width, need);
    }
    return L;
}

}  // namespace

std::string crosstab_value_label(const std::string& text) {
    CrosstabAggregate a;
    std::string err;
    return parse_crosstab_value(text, a, err) ? value_label(a) : text;
}

// Works on a lower-cased copy, so "Sum( TotBoys for crosstab)" gives function "sum" and column
// "totboys", while the error quotes the caller's own spelling. `out` is written only on success.
bool parse_crosstab_value(const std::string& text, CrosstabAggregate& out, std::string& error) {
    std::string t = lower_name(Trim(text));
    auto fail = [&] {
        error =
            "Crosstab value '" + Trim(text) + "' is not valid: use sum(column) or count(column).";
        return false;
    };
    // Takes the first '(' and the last ')', and only blanks may follow the latter, so "sum(a) + 1"
    // is refused.
    size_t open = t.find('('), close = t.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        !Trim(t.substr(close + 1)).empty())
        return fail();
    std::string fn = Trim(t.substr(0, open));
    std::string inner = Trim(t.substr(open + 1, close - open - 1));
    if (fn != "sum" && fn != "count") return fail();
    // "x for crosstab" / "x for all": the scope is the cell either way.
    size_t blank = inner.find_first_of(" \t");
    std::string name = inner.substr(0, blank);
    if (blank != std::string::npos) {
        std::string rest = Trim(inner.substr(blank));
        if (rest != "for crosstab" && rest != "for all") return fail();
    }
    // The name must be a plain column name: "sum()" fails as empty, and "count(*)" fails because
    // '*' is not a name character.
    if (name.empty() || !std::all_of(name.begin(), name.end(), ident_char)) return fail();
    out.function = fn;
    out.column = name;
    return true;
}

// Returns the first problem found, or an empty text when the definition can be used.
// cross_tabulate runs this first and then relies on it: its column lookups cannot give -1 and no
// key side is empty.
std::string check_crosstab(const CrosstabDef& ct, const std::vector<ColumnDef>& sources) {
    if (ct.columns.empty() || ct.rows.empty() || ct.values.empty())
        return "Crosstab needs at least one column, one row and one value.";
    for (const auto& c : ct.columns)
        if (source_index(sources, c) < 0)
            return "Crosstab column '" + Trim(c) + "' is not a source column.";
    for (const auto& r : ct.rows)
        if (source_index(sources, r) < 0)
            return "Crosstab row '" + Trim(r) + "' is not a source column.";
    for (const auto& v : ct.values) {
        CrosstabAggregate a;
        std::string err;
        if (!parse_crosstab_value(v, a, err)) return err;
        int i = source_index(sources, a.column);
        if (i < 0) return "Crosstab value '" + Trim(v) + "' names no source column.";
        // sum needs an integer or real column; count only tests for null, so it takes a column of
        // any kind.
        ColumnKind k = column_kind(sources[i].type);
        if (a.function == "sum" && k != ColumnKind::Integer && k != ColumnKind::Real)
            return "Crosstab value '" + Trim(v) + "' is not valid: " + a.column +
                   " is not numeric (count(" + a.column + ") counts it).";
    }
    return {};
}

void lay_out_crosstab(Definition& d, const CrosstabLayout& given) {
    const CrosstabDef& ct = d.crosstab;
    const ValueNames names = value_names(ct);
    const CrosstabLayout L = fitted_layout(names, given);
    const int lh = L.font_height * 8;
    const int fh = L.font_height;
    std::vector<ReportObject> objs;
    auto add = [&](ObjectKind kind, const std::string& name, BandKind band, int x, int y, int w,
                   Align align = Align::Left) -> ReportObject& {
        objs.push_back(make_object(kind, name, band, x, y, w, lh, fh));
        objs.back().alignment = align;
        return objs.back();
    };
    int y = 8;
    if (!L.title.empty()) {
        add(ObjectKind::Text, "title_t", BandKind::Header, kGap, y, 1200).text = L.title;
        objs.back().font.weight = 700;
        y += lh + 8;
    }
    // Several values: the value labels get a line of their own over the
    // column value headings, and each value column and row total is headed
    // by its value's label on a further line, so that every column says
    // which value it holds.
    const bool several = names.base.size() > 1;
    const int step = lh + 8;
    const int y1 = y, y2 = y + step;
    const int y_column = several ? y2 : y1;   // the column source's label
    const int y_heads = several ? y2 + step : y2;  // "@<column>" and "Grand Total "
    const int y_labels = y_heads + step;      // several values: the value labels
    const int y_last = several ? y_labels : y2;
    int x = kGap;
    for (size_t i = 0; i < ct.rows.size(); ++i) {
        std::string rn = lower_name(Trim(ct.rows[i]));
        add(ObjectKind::Text, rn + "_t", BandKind::Header, x, y_last, L.row_width).text =
            label_of(rn);
        add(ObjectKind::Column, rn, BandKind::Detail, x, 4, L.row_width).column = rn;
        x += L.row_width + kGap;
    }
    std::vector<std::string> labels;
    for (const auto& a : names.aggregates) labels.push_back(value_label(a));
    const size_t value_text = objs.size();
    add(ObjectKind::Text, "crosstab_value_t", BandKind::Header, kGap, y1, x - 2 * kGap).text =
        join(labels, ", ");
    add(ObjectKind::Text, "grand_total_t", BandKind::Summary, kGap, 4, L.row_width).text =
        "Grand Total";
    const int block = x;
    std::vector<std::string> heads, cols;
    for (const auto& c : ct.columns) {
        heads.push_back("@" + lower_name(Trim(c)));
        cols.push_back(label_of(lower_name(Trim(c))));
    }
    const int group = static_cast<int>(names.base.size()) * (L.value_width + kGap) - kGap;
    for (size_t v = 0; v < names.base.size(); ++v) {
        const std::string& b = names.base[v];
        // Several values: one heading of the column value over its group of value columns.
        if (!several)
            add(ObjectKind::Text, b + "_t", BandKind::Header, x, y2, L.value_width, Align::Right)
                .text = join(heads, " ");
        else if (v == 0)
            add(ObjectKind::Text, b + "_t", BandKind::Header, x, y_heads, group, Align::Center)
                .text = join(heads, " ");
        if (several)
            add(ObjectKind::Text, b + "_label_t", BandKind::Header, x, y_labels, L.value_width,
                Align::Right)
                .text = labels[v];
        // The design's cell shows the aggregated column; its copies show the value columns.
        add(ObjectKind::Column, b, BandKind::Detail, x, 4, L.value_width, Align::Right).column =
            names.aggregates[v].column;
        add(ObjectKind::Compute, b + "_sum", BandKind::Summary, x, 4, L.value_width, Align::Right)
            .expression = "sum(" + b + " for all )";
        x += L.value_width + kGap;
    }
    add(ObjectKind::Text, "crosstab_column_t", BandKind::Header, block, y_column,
        x - block - kGap)
        .text = join(cols, " ");
    for (size_t v = 0; v < names.total.size(); ++v) {
        const std::string& t = names.total[v];
        add(ObjectKind::Text, t + "_t", BandKind::Header, x, y_heads, L.total_width, Align::Right)
            .text = "Grand Total ";
        if (several)
            add(ObjectKind::Text, t + "_label_t", BandKind::Header, x, y_labels, L.total_width,
                Align::Right)
                .text = labels[v];
        add(ObjectKind::Compute, t, BandKind::Detail, x, 4, L.total_width, Align::Right)
            .expression = "crosstabsum(" + std::to_string(v + 1) + ")";
        add(ObjectKind::Compute, t + "_sum", BandKind::Summary, x, 4, L.total_width, Align::Right)
            .expression = "sum(" + t + " for all )";
        x += L.total_width + kGap;
    }
    // Several values: their labels on the first line over the whole width.
    if (several) objs[value_text].width = x - 2 * kGap;
    d.objects = std::move(objs);
    d.header.height = y_last + lh + 8;
    d.detail.height = lh + 8;
    d.summary.height = lh + 8;
}

// Reads sizes back from the detail band, taking the first row column, first value and first total
// as the measure for their kind. Sizes whose object is not found, and the title, stay as
// CrosstabLayout constructs them.
CrosstabLayout layout_of(const Definition& d) {
    CrosstabLayout L;
    const ValueNames names = value_names(d.crosstab);
    for (const auto& o : d.objects) {
        if (o.band != BandKind::Detail) continue;
        // Set by each detail object in turn, so the last one decides.
        L.font_height = o.font.height;
        if (!d.crosstab.rows.empty() && rt::same_name(o.name, Trim(d.crosstab.rows[0])))
            L.row_width = o.width;
        else if (!names.base.empty() && rt::same_name(o.name, names.base[0]))
            L.value_width = o.width;
        else if (!names.total.empty() && rt::same_name(o.name, names.total[0]))
            L.total_width = o.width;
    }
    return L;
}

Definition crosstab_definition(const std::string& select, std::vector<ColumnDef> sources,
                               CrosstabDef crosstab, const CrosstabLayout& layout) {
    Definition d;
    d.style = Style::Crosstab;
    d.source.select = select;
    // An empty list is filled with the names of the given columns in their order. This must come
    // before `sources` is moved into the definition below.
    if (crosstab.sources.empty())
        for (const auto& c : sources) crosstab.sources.push_back(c.name);
    d.columns = std::move(sources);
    d.crosstab = std::move(crosstab);
    lay_out_crosstab(d, layout);
    return d;
}

namespace {

// ---- cross-tabulation steps ------------------------------------------------

// The sums of one value aggregate over dense cells, row-major: cell (r, c) at
// r * C + c.
struct Accumulator {
    size_t col;
    bool count, integer;
    std::vector<int64_t> isum;
    std::vector<double> dsum;
    std::vector<uint32_t> nonnull;
};

// The aggregates of every cell, and which cells any source row reaches.
struct Cells {
    std::vector<Accumulator> acc;
    std::vector<uint8_t> present;
};

Cells aggregate(const Definition& design, const ColumnStore& source, const ValueNames& names,
                const KeySide& rows, const KeySide& cols) {
    const size_t R = rows.first.size(), C = cols.first.size();
    Cells cells;
    std::vector<Accumulator>& acc = cells.acc;
    for (const auto& a : names.aggregates) {
        Accumulator x;
        x.col = source_index(design.columns, a.column);
        x.count = a.function == "count";
        x.integer = x.count || source.kind(x.col) == ColumnKind::Integer;
        x.nonnull.assign(R * C, 0);
        if (!x.count && x.integer) x.isum.assign(R * C, 0);
        if (!x.count && !x.integer) x.dsum.assign(R * C, 0.0);
        acc.push_back(std::move(x));
    }
    std::vector<uint8_t>& present = cells.present;
    present.assign(R * C, 0);
    const uint32_t n = source.row_count();
    // A chunk of rows at a time: the cells' places, then each aggregate's
    // values read a run at a time and added in.
    constexpr uint32_t kChunk = 2048;
    std::vector<size_t> cell_of(kChunk);
    std::vector<uint8_t> nulls(kChunk);
    std::vector<int64_t> ints(kChunk);
    std::vector<double> reals(kChunk);
    for (uint32_t first = 0; first < n; first += kChunk) {
        const uint32_t m = std::min(kChunk, n - first);
        for (uint32_t k = 0; k < m; ++k) {
            const size_t cell = static_cast<size_t>(rows.ids[first + k]) * C + cols.ids[first + k];
            cell_of[k] = cell;
            present[cell] = 1;
        }
        for (Accumulator& a : acc) {
            if (a.count || a.integer) {
                if (a.count) {
                    for (uint32_t k = 0; k < m; ++k) nulls[k] = source.is_null(first + k, a.col);
                } else {
                    source.read_ints(a.col, first, m, ints.data(), nulls.data());
                    for (uint32_t k = 0; k < m; ++k) a.isum[cell_of[k]] += ints[k];
                }
            } else {
                source.read_numbers(a.col, first, m, reals.data(), nulls.data());
                for (uint32_t k = 0; k < m; ++k)
                    if (!nulls[k]) a.dsum[cell_of[k]] += reals[k];
            }
            for (uint32_t k = 0; k < m; ++k) a.nonnull[cell_of[k]] += nulls[k] ? 0 : 1;
        }
    }
    return cells;
}

// The name of value v's column for column value c.
std::string value_column_name(const ValueNames& names, size_t c, size_t v) {
    return c == 0 ? names.base[v] : names.base[v] + "_" + std::to_string(c);
}

// The pivoted columns: the row keys, then each column value's values, then
// the row totals.
std::vector<ColumnDef> pivoted_columns(const Definition& design, const ValueNames& names,
                                       const KeySide& rows, size_t C,
                                       const std::vector<Accumulator>& acc) {
    const size_t V = names.aggregates.size();
    std::vector<ColumnDef> columns;
    for (size_t rc : rows.cols) {
        ColumnDef cd = design.columns[rc];
        cd.key = false;
        cd.updatable = false;
        columns.push_back(cd);
    }
    for (size_t c = 0; c < C; ++c)
        for (size_t v = 0; v < V; ++v)
            columns.emplace_back(value_column_name(names, c, v), acc[v].integer ? "long" : "number",
                                 "", false, false);
    for (size_t v = 0; v < V; ++v)
        columns.emplace_back(names.total[v], acc[v].integer ? "long" : "number", "", false, false);
    return columns;
}

// The design's objects with the value columns' slots repeated per column
// value, and whatever stands right of them moved along.
std::vector<ReportObject> pivoted_objects(const Definition& design, const ColumnStore& source,
                                          const ValueNames& names, const KeySide& cols) {
    const size_t C = cols.first.size(), V = names.aggregates.size();
    struct Slot {
        int x = 0, end = 0;
        bool found = false;
    };
    std::vector<Slot> slots(V);
    for (const auto& o : design.objects)
        if (o.band == BandKind::Detail && o.kind == ObjectKind::Column)
            for (size_t v = 0; v < V; ++v)
                if (!slots[v].found && rt::same_name(o.name, names.base[v]))
                    slots[v] = {o.x, o.x + o.width, true};
    int block_x = 0, block_end = 0;
    bool any_slot = false;
    for (const Slot& s : slots)
        if (s.found) {
            block_x = any_slot ? std::min(block_x, s.x) : s.x;
            block_end = any_slot ? std::max(block_end, s.end) : s.end;
            any_slot = true;
        }
    // Neighbouring slots are one gap apart.
    const int W = any_slot ? block_end - block_x + kGap : 0;
    const int shift = static_cast<int>(C) * W - W;
    auto slot_of = [&](const ReportObject& o) {
        for (size_t v = 0; v < V; ++v)
            if (slots[v].found && o.x >= slots[v].x && o.x < slots[v].end)
                return static_cast<int>(v);
        return -1;
    };
    auto key_text = [&](size_t c) {
        std::vector<std::string> parts;
        for (size_t k : cols.cols) parts.push_back(source.get(cols.first[c], k).to_string());
        return join(parts, " ");
    };
    std::vector<ReportObject> objs;
    {
        size_t repeated = 0;
        for (const ReportObject& o : design.objects) repeated += slot_of(o) >= 0;
        objs.reserve(design.objects.size() + repeated * (C > 0 ? C - 1 : 0));
    }
    for (const ReportObject& o : design.objects) {
        int sv = slot_of(o);
        if (sv < 0) {
            ReportObject p = o;
            if (any_slot && o.x >= block_end) {
                p.x += shift;
                if (p.kind == ObjectKind::Line) p.x2 += shift;
            }
            objs.push_back(std::move(p));
            continue;
        }
        if (o.band == BandKind::Header && o.kind == ObjectKind::Text &&
            (o.text.empty() || o.text[0] != '@') && !repeated_text(o.name, names.base[sv])) {
            // A label over all the value columns.
            ReportObject p = o;
            p.width = std::max(o.width, static_cast<int>(C) * W - kGap - (o.x - block_x));
            objs.push_back(std::move(p));
            continue;
        }
        for (size_t c = 0; c < C; ++c) {
            ReportObject& p = objs.emplace_back(o);
            const int dx = static_cast<int>(c) * W;
            p.x += dx;
            if (p.kind == ObjectKind::Line) p.x2 += dx;
            p.name = copy_name(o.name, names.base[sv], static_cast<int>(c));
            const std::string col = value_column_name(names, c, sv);
            if (p.kind == ObjectKind::Column && rt::same_name(o.name, names.base[sv]))
                p.column = col;
            if (c > 0 && p.kind == ObjectKind::Compute)
                p.expression = replace_name(o.expression, names.base[sv], col);
            if (p.kind == ObjectKind::Text && !p.text.empty() && p.text[0] == '@')
                p.text = key_text(c);
        }
    }
    return objs;
}

// The pivoted rows: one per row key, its key values, its cells and its totals.
ColumnStore pivoted_rows(const Definition& d, const ColumnStore& source, const KeySide& rows,
                         size_t C, const Cells& cells) {
    const size_t R = rows.first.size(), V = cells.acc.size();
    std::vector<ColumnKind> kinds;
    for (const auto& c : d.columns) kinds.push_back(column_kind(c.type));
    ColumnStore st(kinds);
    if (R > 0) st.append_rows(static_cast<uint32_t>(R));
    const size_t first_value = rows.cols.size();
    for (size_t r = 0; r < R; ++r) {
        const uint32_t src = rows.first[r];
        for (size_t k = 0; k < rows.cols.size(); ++k) {
            const size_t sc = rows.cols[k];
            if (source.is_null(src, sc)) continue;
            switch (source.kind(sc)) {
                case ColumnKind::Text:
                    st.set_text(r, k, source.get_text(src, sc));
                    break;
                case ColumnKind::Real:
                    st.set_real(r, k, source.get_real(src, sc));
                    break;
                default:
                    st.set_int(r, k, source.get_int(src, sc));
                    break;
            }
        }
        for (size_t v = 0; v < V; ++v) {
            const Accumulator& a = cells.acc[v];
            int64_t itotal = 0;
            double dtotal = 0;
            bool any = false;
            for (size_t c = 0; c < C; ++c) {
                const size_t cell = r * C + c;
                const bool has = a.count ? cells.present[cell] != 0 : a.nonnull[cell] > 0;
                if (!has) continue;  // no source row for the pair: a null cell
                any = true;
                const size_t col = first_value + c * V + v;
                if (a.count) {
                    st.set_int(r, col, a.nonnull[cell]);
                    itotal += a.nonnull[cell];
                } else if (a.integer) {
                    st.set_int(r, col, a.isum[cell]);
                    itotal += a.isum[cell];
                } else {
                    st.set_real(r, col, a.dsum[cell]);
                    dtotal += a.dsum[cell];
                }
            }
            const size_t tcol = first_value + C * V + v;
            if (!any) continue;
            if (a.integer)
                st.set_int(r, tcol, itotal);
            else
                st.set_real(r, tcol, dtotal);
        }
    }
    return st;
}

// The heading of each column: the lowest header text over the middle of
// its detail object (the first such text of the definition on a tie). A
// sweep from left to right keeps the texts over the current middle in a
// heap, lowest first, so a crosstab with a column per school stays linear.
std::vector<std::vector<int>> column_headings(const Definition& d, size_t first_value_column,
                                              size_t V) {
    // Per column, the first detail object named like it.
    std::vector<const ReportObject*> cells(d.columns.size(), nullptr);
    std::vector<int> header_texts;
    for (size_t i = 0; i < d.objects.size(); ++i) {
        const ReportObject& o = d.objects[i];
        if (o.band == BandKind::Detail) {
            const int k = d.column_index(o.name);
            if (k >= 0 && !cells[k]) cells[k] = &o;
        }
        if (o.band == BandKind::Header && o.kind == ObjectKind::Text)
            header_texts.push_back(static_cast<int>(i));
    }
    // With several values a value column or row total is headed by the two
    // lowest texts over it, "2001" and "Sum Of Totboys".
    auto two_part = [&](size_t k) { return V > 1 && k >= first_value_column; };
    std::vector<std::vector<int>> headings(d.columns.size());
    std::vector<std::pair<int, size_t>> mids;  // (middle, column)
    for (size_t k = 0; k < d.columns.size(); ++k)
        if (cells[k]) mids.emplace_back(cells[k]->x + cells[k]->width / 2, k);
    std::sort(mids.begin(), mids.end());
    std::stable_sort(header_texts.begin(), header_texts.end(),
                     [&](int a, int b) { return d.objects[a].x < d.objects[b].x; });
    auto lower_first = [&](int a, int b) {  // the heap's top: greatest y, then first object
        const int ya = d.objects[a].y, yb = d.objects[b].y;
        return ya != yb ? ya < yb : a > b;
    };
    std::vector<int> over;  // a heap of the texts started left of the middle
    size_t next = 0;
    for (const auto& [mid, k] : mids) {
        while (next < header_texts.size() && d.objects[header_texts[next]].x <= mid) {
            over.push_back(header_texts[next++]);
            std::push_heap(over.begin(), over.end(), lower_first);
        }
        // Texts ending left of this middle end left of every later one too.
        while (!over.empty() && d.objects[over.front()].x + d.objects[over.front()].width <= mid) {
            std::pop_heap(over.begin(), over.end(), lower_first);
            over.pop_back();
        }
        if (over.empty() || d.objects[over.front()].y < 0) continue;
        const int lowest = over.front();
        if (two_part(k)) {
            std::pop_heap(over.begin(), over.end(), lower_first);
            over.pop_back();
            while (!over.empty() &&
                   d.objects[over.front()].x + d.objects[over.front()].width <= mid) {
                std::pop_heap(over.begin(), over.end(), lower_first);
                over.pop_back();
            }
            if (!over.empty() && d.objects[over.front()].y >= 0)
                headings[k].push_back(over.front());
            over.push_back(lowest);
            std::push_heap(over.begin(), over.end(), lower_first);
        }
        headings[k].push_back(lowest);
    }
    return headings;
}

}  // namespace

// Keys of both sides, the cells' aggregates, then the pivoted definition
// (columns and objects), its rows and the columns' headings.
bool cross_tabulate(const Definition& design, const ColumnStore& source, CrosstabResult& out,
                    std::string& error) {
    const CrosstabDef& ct = design.crosstab;
    error = check_crosstab(ct, design.columns);
    if (!error.empty()) return false;
    if (source.column_count() != design.columns.size()) {
        error = "Crosstab source rows do not fit the definition's columns.";
        return false;
    }
    const ValueNames names = value_names(ct);
    KeySide rows, cols;
    for (const auto& r : ct.rows) rows.cols.push_back(source_index(design.columns, r));
    for (const auto& c : ct.columns) cols.cols.push_back(source_index(design.columns, c));
    build_keys(source, rows);
    build_keys(source, cols);
    const size_t R = rows.first.size(), C = cols.first.size(), V = names.aggregates.size();
    if (R * C * V > kMaxCells) {
        error = "Crosstab is too large: " + std::to_string(R) + " rows by " +
                std::to_string(C * V) + " value columns.";
        return false;
    }
    const Cells cells = aggregate(design, source, names, rows, cols);

    Definition d = design;
    d.source.update_table.clear();
    d.columns = pivoted_columns(design, names, rows, C, cells.acc);
    d.objects = pivoted_objects(design, source, names, cols);
    ColumnStore st = pivoted_rows(d, source, rows, C, cells);
    const size_t first_value = rows.cols.size();
    std::vector<std::vector<int>> headings = column_headings(d, first_value, V);

    out.definition = std::move(d);
    out.rows = std::move(st);
    out.row_columns = static_cast<int>(rows.cols.size());
    out.value_columns = static_cast<int>(C * V);
    out.total_columns.clear();
    for (size_t v = 0; v < V; ++v)
        out.total_columns.push_back(static_cast<int>(first_value + C * V + v));
    out.headings = std::move(headings);
    return true;
}

}  // namespace rt::report
