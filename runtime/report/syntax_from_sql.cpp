/*
 * Turns a SELECT into a report definition by describing its result columns and laying out a
 * heading and a column object for each. The presentation text is parsed first into a Presentation,
 * so a bad one fails before the source is asked anything. The definition is then built in a fixed
 * order: data columns, then objects, then band heights, since the later steps read the style,
 * units and columns set by the earlier ones. Layout is reckoned in pixels and converted to the
 * report's units only when a value is stored. Parsing and building work on local objects, so a
 * failure leaves the caller's output untouched.
 */
#include "runtime/report/syntax_from_sql.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "runtime/base/names.h"
#include "runtime/base/text.h"

namespace rt::report {

namespace {

// Thrown from any depth of the reader and caught in parse_presentation. pos is a 0-based offset
// into the whole text, so the message adds 1.
struct PresentationError {
    size_t pos;
    std::string what;
};

// A hand-written reader with one position, i_, that moves forward through the text. It keeps a
// reference to the text, which must outlive it.
class PresentationReader {
  public:
    explicit PresentationReader(const std::string& s) : s_(s) {}

    void read(Presentation& p) {
        // One turn per clause. Properties inside the brackets need nothing but a blank between
        // them, and the text may end only between clauses.
        while (true) {
            skip();
            if (i_ >= s_.size()) return;
            size_t at = i_;
            std::string clause = Lower(word());
            if (clause.empty()) throw PresentationError{at, "clause name expected"};
            skip();
            if (i_ >= s_.size() || s_[i_] != '(') throw PresentationError{i_, "'(' expected"};
            ++i_;
            while (true) {
                skip();
                if (i_ >= s_.size()) throw PresentationError{i_, "')' expected"};
                if (s_[i_] == ')') {
                    ++i_;
                    break;
                }
                size_t kat = i_;
                std::string key = Lower(word());
                if (key.empty()) throw PresentationError{kat, "property name expected"};
                skip();
                if (i_ >= s_.size() || s_[i_] != '=') throw PresentationError{i_, "'=' expected"};
                ++i_;
                skip();
                size_t vat = i_;
                std::vector<std::string> parts;  // "255,0,0" gives three parts
                parts.push_back(word());
                while (true) {
                    // Blanks after a value are passed to look for a comma, so "255 , 0 , 0" reads
                    // as three parts. Without a comma the position goes back to the end of the
                    // value.
                    size_t save = i_;
                    skip();
                    if (i_ < s_.size() && s_[i_] == ',') {
                        ++i_;
                        skip();
                        parts.push_back(word());
                    } else {
                        i_ = save;
                        break;
                    }
                }
                // word() gives an empty string where no word character stands, so "1,,2" and a
                // missing value both end here. The position reported is the start of the whole
                // value, not of the empty part.
                for (const auto& part : parts)
                    if (part.empty()) throw PresentationError{vat, "value expected"};
                // Each property takes effect as soon as it is read, so when one is given twice the
                // later value wins.
                apply(p, clause, key, parts, at, kat, vat);
            }
        }
    }

  private:
    // The cast matters: isspace is undefined for a negative char, which bytes above 127 can be.
    // word() does the same for isalnum.
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // May return an empty string without moving; the callers turn that into an error. Dot and
    // minus count as word characters so that numbers such as -1.5 stay in one piece.
    std::string word() {
        size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) ||
                                  s_[i_] == '_' || s_[i_] == '.' || s_[i_] == '-'))
            ++i_;
        return s_.substr(start, i_ - start);
    }
    // A fraction is accepted and rounded to the nearest whole number, halves away from zero: 2.5
    // gives 3.
    static int64_t number(const std::string& v, size_t at) {
        if (!IsNumber(v)) throw PresentationError{at, "number expected"};
        return static_cast<int64_t>(std::llround(Double(v)));
    }
    // A colour is one number or red, green, blue.
    static int64_t colour(const std::vector<std::string>& parts, size_t at) {
        if (parts.size() == 1) return number(parts[0], at);
        if (parts.size() != 3) throw PresentationError{at, "colour expected"};
        int64_t r = number(parts[0], at), g = number(parts[1], at), b = number(parts[2], at);
        for (int64_t c : {r, g, b})
            if (c < 0 || c > 255) throw PresentationError{at, "colour part out of 0 to 255"};
        // Red is the lowest byte: 255,0,0 gives 255, and 10,20,30 gives 10 + 5120 + 1966080 =
        // 1971210.
        return r + 256 * g + 65536 * b;
    }
    // The three positions let each error point at its own place: cat at the clause name, kat at
    // the property name, vat at the value. clause and key must arrive in lower case.
    static void apply(Presentation& p, const std::string& clause, const std::string& key,
                      const std::vector<std::string>& parts, size_t cat, size_t kat, size_t vat) {
        // Refuses a comma list where one value is meant, such as Type = Grid,Form.
        auto single = [&] {
            if (parts.size() != 1) throw PresentationError{vat, "one value expected"};
            return parts[0];
        };
        auto border = [&] {
            int64_t b = number(single(), vat);
            if (b < 0 || b > 6) throw PresentationError{vat, "border must be 0 to 6"};
            return static_cast<int>(b);
        };
        if (clause == "style") {
            if (key != "type") throw PresentationError{kat, "unknown style property '" + key + "'"};
            std::string t = Lower(single());
            if (t == "grid")
                p.style = Style::Grid;
            else if (t == "tabular")
                p.style = Style::Tabular;
            else if (t == "form" || t == "freeform")
                p.style = Style::Freeform;
            else if (t == "crosstab")
                p.style = Style::Crosstab;
            else
                throw PresentationError{vat, "unknown style '" + parts[0] + "'"};
        } else if (clause == "column" || clause == "text") {
            // Both clauses take the same properties and differ only in the fields they fill. Those
            // fields are optional, so a property left out can be told from one set to 0.
            bool col = clause == "column";
            if (key == "border")
                (col ? p.column_border : p.text_border) = border();
            else if (key == "color")
                (col ? p.column_color : p.text_color) = colour(parts, vat);
            else
                throw PresentationError{kat, "unknown " + clause + " property '" + key + "'"};
        } else if (clause == "datawindow") {
            if (key == "units") {
                int64_t u = number(single(), vat);
                if (u < 0 || u > 3) throw PresentationError{vat, "units must be 0 to 3"};
                // The range check above keeps any number outside 0 to 3 from being cast to a Units
                // value.
                p.units = static_cast<Units>(u);
            } else if (key == "color") {
                p.report_color = colour(parts, vat);
            } else {
                throw PresentationError{kat, "unknown datawindow property '" + key + "'"};
            }
        } else {
            throw PresentationError{cat, "unknown clause '" + clause + "'"};
        }
    }

    const std::string& s_;
    size_t i_ = 0;
};

// Pixels (at 96 per inch) to the report's units, per axis.
int to_units_x(double px, Units u) {
    // Each factor is units per pixel. 96 pixels, one inch, give 439 in Layout units, 96 in Pixels,
    // 1000 in ThousandthInch and 2540 in ThousandthCm.
    switch (u) {
        case Units::Layout:
            return static_cast<int>(std::lround(px * 2926.0 / 640.0));
        case Units::Pixels:
            return static_cast<int>(std::lround(px));
        case Units::ThousandthInch:
            return static_cast<int>(std::lround(px * 1000.0 / 96.0));
        case Units::ThousandthCm:
            return static_cast<int>(std::lround(px * 2540.0 / 96.0));
    }
    // Reached only with a value that is none of the four enumerators.
    return static_cast<int>(px);
}

// Layout units differ between the axes: 96 pixels are 439 units across but 383 down. The other
// units are the same both ways.
int to_units_y(double px, Units u) {
    if (u == Units::Layout) return static_cast<int>(std::lround(px * 1917.0 / 480.0));
    return to_units_x(px, u);
}

// Characters a value of the type shows, for the column's width.
int display_chars(const std::string& type) {
    std::string t = Lower(type);
    ColumnKind k = column_kind(t);
    // 19 characters hold a date with a time to the second, 10 a date alone. The prefix test also
    // takes types that carry something after "datetime".
    if (k == ColumnKind::Date) return t.rfind("datetime", 0) == 0 ? 19 : 10;
    if (k == ColumnKind::Text) {
        size_t open = t.find('(');
        int n = open == std::string::npos ? 20 : std::atoi(t.c_str() + open + 1);
        // atoi stops at the closing bracket, so char(12) gives 12. The limits keep char(1) at 3
        // characters and char(200) at 40, so one long column cannot take up the whole width.
        return std::clamp(n, 3, 40);
    }
    return 10;
}

}  // namespace

bool parse_presentation(const std::string& text, Presentation& out, std::string& error) {
    // Filled apart from `out`, because the reader may have applied several properties before it
    // meets an error.
    Presentation p;
    try {
        PresentationReader(text).read(p);
    } catch (const PresentationError& e) {
        error = "Line 1 Column " + std::to_string(e.pos + 1) + ": " + e.what;
        return false;
    }
    out = p;
    error.clear();
    return true;
}

namespace {

// The generated layout's measures, in pixels: a row, the gap between rows
// and columns, the margin round the objects.
constexpr double kRowPx = 18, kGapPx = 4, kMarginPx = 2;

// The data columns of the described columns: each named after its column in
// lower case, a name that is no plain name as compute_0001, ..., and a name
// taken already with _1, _2, ... after it.
void add_data_columns(const std::vector<SourceColumn>& cols, Definition& d) {
    // Names must be unique, since the objects refer to their column by name.
    std::set<std::string> used;
    int computed = 0;
    for (const auto& c : cols) {
        std::string name = Lower(Trim(c.name));
        // A name that could not stand in a statement gets a computed one.
        if (!rt::plain_sql_name(name)) {
            char buf[32];
            // The counter moves only for names that are replaced, so the numbers run on without
            // gaps whatever the column's position.
            std::snprintf(buf, sizeof buf, "compute_%04d", ++computed);
            name = buf;
        }
        std::string base = name;
        // Tries suffixes until one is free, also against names that came from the SELECT: id,
        // id_1, id becomes id, id_1, id_2. Generated compute names pass through here too.
        for (int k = 1; used.count(name); ++k) name = base + "_" + std::to_string(k);
        used.insert(name);
        ColumnDef cd;
        cd.name = name;
        cd.type = c.type.empty() ? "char(20)" : c.type;
        // Keeps the described name even where the column's own name was replaced or given a
        // suffix.
        cd.dbname = Lower(Trim(c.name));
        d.columns.push_back(cd);
    }
}

// A heading and a column object for each data column: side by side in a
// header band, or for a free-form report one labelled line per column.
void place_objects(const Presentation& p, Definition& d) {
    const Units u = d.units;
    const double char_px = 7, pad_px = 8, gap_px = kGapPx, row_px = kRowPx, margin_px = kMarginPx;
    Font font;
    font.face = "Arial";
    font.height = 8;
    // Collected apart, so that the headings come before the columns in d.objects although both are
    // made in one pass.
    std::vector<ReportObject> headers, columns;
    double x_px = margin_px;
    const bool form = d.style == Style::Freeform;
    // In a free-form report the labels share one width, that of the longest, so the values line
    // up. The extra character is the colon; 7 and 8 are the same figures as char_px and pad_px and
    // must change with them.
    int label_w_px = 0;
    if (form)
        for (const auto& c : d.columns)
            label_w_px =
                std::max(label_w_px, static_cast<int>(label_of(c.name).size() + 1) * 7 + 8);
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const ColumnDef& c = d.columns[i];
        std::string heading = label_of(c.name);
        double data_px = display_chars(c.type) * char_px + pad_px;
        double head_px = heading.size() * char_px + pad_px;
        ColumnKind kind = column_kind(c.type);

        ReportObject h;
        h.kind = ObjectKind::Text;
        h.name = c.name + "_t";
        h.font = font;
        h.font.weight = form ? 400 : 700;
        h.border = p.text_border.value_or(0);
        // Without a colour in the presentation the object keeps its default one.
        if (p.text_color) h.color = *p.text_color;
        ReportObject col;
        col.kind = ObjectKind::Column;
        col.name = c.name;
        col.column = c.name;
        col.band = BandKind::Detail;
        col.font = font;
        col.border = p.column_border.value_or(0);
        if (p.column_color) col.color = *p.column_color;
        col.alignment =
            kind == ColumnKind::Text || kind == ColumnKind::Date ? Align::Left : Align::Right;
        // Counts 10, 20, 30 in SELECT order.
        col.tab_sequence = static_cast<int>(i + 1) * 10;
        if (kind == ColumnKind::Date) col.format = "[General]";

        if (form) {
            // One line per column: the label on the left, the value beside it.
            double y_px = margin_px + i * (row_px + gap_px);
            h.band = BandKind::Detail;
            h.text = heading + ":";
            h.alignment = Align::Right;
            h.x = to_units_x(margin_px, u);
            h.width = to_units_x(label_w_px, u);
            col.x = to_units_x(margin_px + label_w_px + gap_px, u);
            // The label stands beside the value and has no say in this width; a short column still
            // gets 60 pixels, where char(3) alone would give 3 * 7 + 8 = 29.
            col.width = to_units_x(std::max(data_px, 60.0), u);
            h.y = col.y = to_units_y(y_px, u);
            h.height = col.height = to_units_y(row_px - 2, u);
        } else {
            // The wider of heading and data decides for both, so they stay aligned. A char(10)
            // column with a four-letter heading takes max(78, 36) = 78 pixels, and the next one
            // starts at 2 + 78 + 4 = 84.
            double w_px = std::max(data_px, head_px);
            h.band = BandKind::Header;
            h.text = heading;
            h.alignment = d.style == Style::Grid ? Align::Center : Align::Left;
            // Converted from the running pixel total, so rounding errors do not add up from column
            // to column.
            h.x = col.x = to_units_x(x_px, u);
            h.width = col.width = to_units_x(w_px, u);
            h.y = to_units_y(4, u);
            col.y = to_units_y(2, u);
            h.height = col.height = to_units_y(row_px - 2, u);
            x_px += w_px + gap_px;
        }
        headers.push_back(h);
        columns.push_back(col);
    }
    for (auto& h : headers) d.objects.push_back(std::move(h));
    for (auto& c : columns) d.objects.push_back(std::move(c));
}

// The band heights that go with the objects, and the print margins.
void set_bands(Definition& d) {
    const Units u = d.units;
    const double gap_px = kGapPx, row_px = kRowPx, margin_px = kMarginPx;
    const bool form = d.style == Style::Freeform;
    if (form) {
        // The labels of a free-form report lie in the detail band, so the header is only a thin
        // strip.
        d.header.height = to_units_y(4, u);
        // Must follow the line spacing in place_objects. Three columns give 4 + 3 * 22 + 8 = 78
        // pixels, and the last line ends at 2 + 44 + 16 = 62.
        d.detail.height = to_units_y(margin_px * 2 + d.columns.size() * (row_px + gap_px) + 8, u);
    } else {
        // Headings start at 4 pixels and are 16 high, so they end at 20 of these 24; the columns
        // below run from 2 to 18 in a band of 20.
        d.header.height = to_units_y(row_px + 6, u);
        d.detail.height = to_units_y(row_px + 2, u);
    }
    d.summary.height = 0;
    d.footer.height = 0;
    // A quarter inch all round: printers cannot print at the paper's edge.
    d.print.margin_left = d.print.margin_right = to_units_x(24, u);
    d.print.margin_top = d.print.margin_bottom = to_units_y(24, u);
}

}  // namespace

bool definition_from_sql(RowSource& source, const std::string& select,
                         const std::string& presentation, Definition& out, std::string& error) {
    Presentation p;
    if (!parse_presentation(presentation, p, error)) return false;
    std::vector<SourceColumn> cols;
    if (!source.describe(select, cols, error)) {
        // The source's own message goes first; this one stands in only when it gave none.
        if (error.empty()) error = "The SELECT cannot be described.";
        return false;
    }
    if (cols.empty()) {
        error = "The statement returns no columns.";
        return false;
    }
    Definition d;
    // A crosstab request is laid out and stored as a tabular report.
    d.style = p.style == Style::Crosstab ? Style::Tabular : p.style;
    d.units = p.units;
    if (p.report_color) d.color = *p.report_color;
    d.source.select = select;
    add_data_columns(cols, d);
    place_objects(p, d);
    set_bands(d);
    out = std::move(d);
    error.clear();
    return true;
}

std::string SyntaxFromSQL(RowSource& source, const std::string& select,
                          const std::string& presentation, std::string& error) {
    Definition d;
    if (!definition_from_sql(source, select, presentation, d, error)) return {};
    return write_definition(d);
}

std::string SyntaxFromSQL(rt::db::Transaction& tr, const std::string& select,
                          const std::string& presentation, std::string& error) {
    // The source is held here for the length of the call, since the other overload takes it only
    // by reference.
    auto source = transaction_source(tr);
    return SyntaxFromSQL(*source, select, presentation, error);
}

}  // namespace rt::report
