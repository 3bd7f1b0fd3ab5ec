// Describe and Modify: the report's properties addressed by text.

#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/report.h"

namespace rt::report {

namespace {

// Answers in words for bool_prop when yes_no_answer is set; parse_bool reads the same words back.
std::string yes_no(bool b) {
    return b ? "yes" : "no";
}
// The digit form that bool_prop answers with by default.
std::string one_zero(bool b) {
    return b ? "1" : "0";
}

// Accepts both answer forms, in any letter case and with blanks around them, so whatever Describe
// gives for a flag can be passed back to Modify. Other text gives nullopt, which the setters turn
// into a refusal.
std::optional<bool> parse_bool(const std::string& v) {
    std::string l = Lower(Trim(v));
    if (l == "yes" || l == "true" || l == "1") return true;
    if (l == "no" || l == "false" || l == "0") return false;
    return std::nullopt;
}

// Goes through a double so that the range can be checked before the conversion. Text that IsNumber
// rejects gives nullopt, and each caller then adds its own narrower limits.
std::optional<long long> parse_int(const std::string& v) {
    std::string t = Trim(v);
    if (!IsNumber(t)) return std::nullopt;
    // Every integer property is a 32-bit value; a number past that range
    // is a bad value, not a wrapped one.
    double d = Double(t);
    // The finite test has to be there because a NaN compares false with everything and would slip
    // past the range test into llround. The range is symmetric: -2147483647 passes and -2147483648
    // is refused.
    if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) return std::nullopt;
    // Halves are rounded away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<long long>(std::llround(d));
}

// One property of the report, readable and (unless get-only) writable.
struct Prop {
    // The closures mostly hold raw pointers or references into the report's definition, so a Prop
    // must be used before that definition is replaced or its object and column lists change size.
    std::function<std::string()> get;
    // Returns false when it refuses the text, and then leaves the stored value as it was.
    std::function<bool(const std::string&)> set;  // null: read-only
};

// Binds a plain int field, which must outlive the Prop. Negative numbers are accepted; a property
// with a smaller range needs its own setter, as print.preview.zoom has.
Prop int_prop(int* p) {
    return {[p] { return std::to_string(*p); },
            [p](const std::string& v) {
                auto n = parse_int(v);
                if (!n || *n < INT_MIN || *n > INT_MAX) return false;
                *p = static_cast<int>(*n);
                return true;
            }};
}

// Colours are stored in 64 bits, but parse_int limits what can be written to 0 through 2147483647.
Prop color_prop(int64_t* p) {
    return {[p] { return std::to_string(*p); },
            [p](const std::string& v) {
                auto n = parse_int(v);
                if (!n || *n < 0) return false;
                *p = *n;
                return true;
            }};
}

// yes_no_answer changes only the reading side: the same true flag answers "yes" with it and "1"
// without it. Writing accepts both forms in either case.
Prop bool_prop(bool* p, bool yes_no_answer = false) {
    return {[p, yes_no_answer] { return yes_no_answer ? yes_no(*p) : one_zero(*p); },
            [p](const std::string& v) {
                auto b = parse_bool(v);
                if (!b) return false;
                *p = *b;
                return true;
            }};
}

// Takes any text, so its setter has no way to refuse. An empty value clears the field.
Prop text_prop(std::string* p) {
    return {[p] { return *p; },
            [p](const std::string& v) {
                // Inside quotes ~t stands for a tab (kept as written by the reader).
                std::string out;
                // Turns "a~tb" (four characters) into a, tab, b. Near the end compare looks at
                // fewer than two characters, so a lone closing ~ doesn't match and is copied as it
                // is.
                for (size_t i = 0; i < v.size(); ++i) {
                    if (v.compare(i, 2, "~t") == 0) {
                        out += '\t';
                        // Steps over the t; the loop's own increment steps over the ~.
                        ++i;
                    } else {
                        out += v[i];
                    }
                }
                *p = out;
                return true;
            }};
}

// The value is fixed when the property is resolved, not when it is read. The null setter is what
// makes Modify answer "cannot be changed".
Prop read_only(std::string value) {
    return {[value] { return value; }, nullptr};
}

}  // namespace

// One table of names serves both Describe and Modify, so a property added here can be read at
// once, and can be written when its Prop has a setter.
struct PropertyAccess {
    // Resolves "object.property" to a property of `r`; nullopt for an unknown one.
    // `known_object` tells whether the object part named something.
    static std::optional<Prop> resolve(Report& r, const std::string& target, bool& known_object) {
        Definition& d = r.def_;
        known_object = false;
        std::string t = Trim(target);
        // The split is at the first dot, so "datawindow.print.margin.left" gives the object
        // "datawindow" and the property "print.margin.left". Only the property part is lowercased,
        // and the comparisons below rely on that.
        size_t dot = t.find('.');
        if (dot == std::string::npos) return std::nullopt;
        std::string obj = t.substr(0, dot);
        std::string prop = Lower(t.substr(dot + 1));
        if (rt::same_name(obj, "datawindow")) {
            known_object = true;
            return datawindow_prop(r, prop);
        }
        int col = -1;
        if (!obj.empty() && obj[0] == '#') {
            // "#2" addresses the second column, index 1 in d.columns. A number outside 1 to the
            // column count leaves known_object false, so Modify reports an unknown object.
            if (!IsNumber(obj.substr(1))) return std::nullopt;
            long n = Long(obj.substr(1));
            if (n < 1 || n > static_cast<long>(d.columns.size())) return std::nullopt;
            col = static_cast<int>(n - 1);
        }
        int oi = -1;
        if (col >= 0) {
            // Takes the first column object that shows the numbered column. When there is none, oi
            // stays -1 and just the column's own properties can be answered.
            for (size_t i = 0; i < d.objects.size(); ++i)
                if (d.objects[i].kind == ObjectKind::Column &&
                    rt::same_name(d.objects[i].column, d.columns[col].name)) {
                    oi = static_cast<int>(i);
                    break;
                }
        } else {
            // A name may belong to an object, to a column or to both, so both are looked up. A
            // column object then points to the column it shows, whatever its own name is. Another
            // kind of object hides a column of the same name: a text named like a column has no
            // coltype.
            oi = d.object_index(obj);
            col = d.column_index(obj);
            if (oi >= 0 && d.objects[oi].kind == ObjectKind::Column)
                col = d.column_index(d.objects[oi].column);
            else if (oi >= 0)
                col = -1;
        }
        if (oi < 0 && col < 0) return std::nullopt;
        known_object = true;
        // These belong to the column definition and are tried before the object's properties.
        // Names not matched here fall through to object_prop if an object shows the column.
        if (col >= 0) {
            ColumnDef& c = d.columns[col];
            // With an object present, "name" is left to object_prop, which answers the object's
            // name instead of the column's.
            if (prop == "name" && oi < 0) return read_only(c.name);
            if (prop == "coltype") return read_only(c.type);
            // Ids count from 1, matching the "#n" form: the column at index 0 has id 1.
            if (prop == "id") return read_only(std::to_string(col + 1));
            if (prop == "dbname") return text_prop(&c.dbname);
            if (prop == "key") return bool_prop(&c.key, true);
            if (prop == "update") return bool_prop(&c.updatable, true);
        }
        // The column exists but no object shows it. known_object is already true, so Modify says
        // "unknown property" and not "unknown object".
        if (oi < 0) return std::nullopt;
        return object_prop(r, oi, prop);
    }

    // Expects `p` in lower case, as resolve passes it. Names that match nothing give nullopt.
    static std::optional<Prop> datawindow_prop(Report& r, const std::string& p) {
        Definition& d = r.def_;
        PrintSettings& pr = d.print;
        if (p == "objects") {
            std::string out;
            // The tab goes before every name but the first, so three objects give two tabs and no
            // closing one.
            for (size_t i = 0; i < d.objects.size(); ++i) {
                if (i) out += '\t';
                out += d.objects[i].name;
            }
            return read_only(out);
        }
        // A built crosstab counts its value columns (the row label and the
        // totals are no value columns).
        if (p == "column.count")
            return read_only(std::to_string(r.crosstab_built()
                                                ? r.crosstab_value_columns()
                                                : static_cast<long>(d.columns.size())));
        if (p == "units")
            return Prop{[&d] { return std::to_string(static_cast<int>(d.units)); },
                        [&d](const std::string& v) {
                            auto n = parse_int(v);
                            // The limits must match the values of Units, since the number is cast
                            // to it unchecked on the next line.
                            if (!n || *n < 0 || *n > 3) return false;
                            d.units = static_cast<Units>(*n);
                            return true;
                        }};
        if (p == "color") return color_prop(&d.color);
        if (p == "processing") {
            // Grid answers 1 and crosstab 4; every other style answers 0.
            const char* v = d.style == Style::Grid ? "1" : d.style == Style::Crosstab ? "4" : "0";
            return read_only(v);
        }
        if (p == "table.select") return text_prop(&d.source.select);
        if (p == "table.updatetable") return text_prop(&d.source.update_table);
        // Sort and filter can be read but not written here. Report also holds them in parsed form
        // (sort_keys_, filter_expr_), and a change to the text alone would leave that form behind.
        if (p == "table.sort") return read_only(d.source.sort);
        if (p == "table.filter") return read_only(d.source.filter);
        // The whole definition is written out as soon as the property is resolved, so the answer
        // is the definition at that moment.
        if (p == "syntax") return read_only(write_definition(d));
        if (p == "print.preview") return bool_prop(&pr.preview, true);
        if (p == "print.preview.zoom")
            return Prop{[&pr] { return std::to_string(pr.preview_zoom); },
                        [&pr](const std::string& v) {
                            auto n = parse_int(v);
                            // The zoom must stay between 1 and 1000; 0 is refused and the old zoom
                            // remains.
                            if (!n || *n < 1 || *n > 1000) return false;
                            pr.preview_zoom = static_cast<int>(*n);
                            return true;
                        }};
        if (p == "print.margin.left") return int_prop(&pr.margin_left);
        if (p == "print.margin.right") return int_prop(&pr.margin_right);
        if (p == "print.margin.top") return int_prop(&pr.margin_top);
        if (p == "print.margin.bottom") return int_prop(&pr.margin_bottom);
        if (p == "print.paper.size")
            return Prop{[&pr] { return std::to_string(pr.paper_size); },
                        [&pr](const std::string& v) {
                            auto n = parse_int(v);
                            if (!n || *n < 0 || *n > 255) return false;
                            pr.paper_size = static_cast<int>(*n);
                            return true;
                        }};
        if (p == "print.orientation")
            return Prop{[&pr] { return std::to_string(pr.orientation); },
                        [&pr](const std::string& v) {
                            auto n = parse_int(v);
                            if (!n || *n < 0 || *n > 2) return false;
                            pr.orientation = static_cast<int>(*n);
                            return true;
                        }};
        if (p == "print.documentname") return text_prop(&pr.document_name);
        // Builds names such as "header.height" and "footer.color" from the band names. Group
        // headers and trailers are not in the list, so their names end in nullopt.
        for (BandKind b :
             {BandKind::Header, BandKind::Detail, BandKind::Summary, BandKind::Footer}) {
            std::string n = band_name(b);
            if (p == n + ".height") return int_prop(&d.band(b).height);
            if (p == n + ".color") return color_prop(&d.band(b).color);
        }
        return std::nullopt;
    }

    // A column's code table, "shown~tvalue/shown~tvalue" as it is written.
    static Prop code_table_prop(ReportObject& o) {
        // The table is stored as (value, shown) but written with the shown text first.
        // "Open~t1/Closed~t2/" is therefore held as ("1", "Open"), ("2", "Closed"). Each entry is
        // written with a slash after it, the last one included.
        return Prop{[&o] {
                        std::string out;
                        for (const auto& [value, shown] : o.code_table)
                            out += shown + "~t" + value + "/";
                        return out;
                    },
                    [&o](const std::string& v) {
                        // The new table is collected aside and moved in at the end, so a bad entry
                        // halfway through leaves the old table whole. An empty text gives an empty
                        // table.
                        std::vector<std::pair<std::string, std::string>> table;
                        size_t start = 0;
                        while (start < v.size()) {
                            size_t end = v.find('/', start);
                            if (end == std::string::npos) end = v.size();
                            std::string entry = v.substr(start, end - start);
                            start = end + 1;
                            // Skips the empty piece between two slashes, so a doubled slash adds
                            // no entry.
                            if (entry.empty()) continue;
                            // The first ~t splits the entry; an entry without one refuses the
                            // whole text.
                            size_t t = entry.find("~t");
                            if (t == std::string::npos) return false;
                            table.emplace_back(entry.substr(t + 2), entry.substr(0, t));
                        }
                        o.code_table = std::move(table);
                        return true;
                    }};
    }

    static std::optional<Prop> object_prop(Report& r, int oi, const std::string& p) {
        // `o` is captured by reference in the setters below, so the object list must keep its size
        // while a returned Prop is in use.
        ReportObject& o = r.def_.objects[oi];
        // A property with a per-row expression reads "value~texpression" and is
        // written the same way; a plain value drops the expression.
        auto with_expr = [&o](const std::string& key, Prop base) -> Prop {
            // `key` is the name under which the expression is stored, which may differ from the
            // property asked for: pen.color is kept under "color". The base property is copied
            // into both closures because the local one is gone by the time they run.
            return {[&o, key, base] {
                        auto it = o.property_expressions.find(key);
                        return it == o.property_expressions.end() ? base.get()
                                                                  : base.get() + "~t" + it->second;
                    },
                    [&o, key, base](const std::string& v) {
                        size_t t = v.find("~t");
                        // A plain value must be accepted by the base before the expression is
                        // dropped; a refused value leaves both in place.
                        if (t == std::string::npos) {
                            if (!base.set(v)) return false;
                            o.property_expressions.erase(key);
                            return true;
                        }
                        std::string expr = v.substr(t + 2);
                        // For "255~tif(a > 1, 0, 255)" the base takes 255 and the rest becomes the
                        // expression. The expression is not parsed here; Modify does that for all
                        // changed ones after the last assignment.
                        if (!base.set(v.substr(0, t))) return false;
                        o.property_expressions[key] = expr;
                        return true;
                    }};
        };
        if (p == "name") return read_only(o.name);
        if (p == "type") return read_only(object_kind_name(o.kind));
        if (p == "band") {
            std::string b = band_name(o.band);
            // Group bands carry their group number, so the header of group 2 answers "header.2".
            // The other bands answer their plain name.
            if (o.band == BandKind::GroupHeader) b = "header." + std::to_string(o.group);
            if (o.band == BandKind::GroupTrailer) b = "trailer." + std::to_string(o.group);
            return read_only(b);
        }
        // A line has two end points instead of a place and a size. Its first point is stored in x
        // and y, so "x1" and "x" differ in name only, and "x" itself is unknown for a line.
        bool line = o.kind == ObjectKind::Line;
        if (line) {
            if (p == "x1") return int_prop(&o.x);
            if (p == "y1") return int_prop(&o.y);
            if (p == "x2") return int_prop(&o.x2);
            if (p == "y2") return int_prop(&o.y2);
            if (p == "pen.width") return int_prop(&o.pen_width);
            // Stored under "color", the key that Report::object_property looks up for every kind
            // of object.
            if (p == "pen.color") return with_expr("color", color_prop(&o.color));
            if (p == "visible") return with_expr("visible", bool_prop(&o.visible));
            return std::nullopt;
        }
        if (p == "x") return int_prop(&o.x);
        if (p == "y") return int_prop(&o.y);
        if (p == "width") return int_prop(&o.width);
        if (p == "height") return int_prop(&o.height);
        if (p == "visible") return with_expr("visible", bool_prop(&o.visible));
        if (p == "background.color")
            return with_expr("background.color", color_prop(&o.background_color));
        if (p == "background.mode")
            return Prop{[&o] { return std::string(o.transparent ? "1" : "0"); },
                        [&o](const std::string& v) {
                            auto n = parse_int(v);
                            if (!n || (*n != 0 && *n != 1)) return false;
                            o.transparent = *n == 1;
                            return true;
                        }};
        if (o.kind == ObjectKind::Rectangle) {
            if (p == "pen.width") return int_prop(&o.pen_width);
            if (p == "pen.color") return with_expr("color", color_prop(&o.color));
            // For a rectangle this is another name for background.color. Both share one field and
            // one expression, so a change to either shows in the other.
            if (p == "brush.color")
                return with_expr("background.color", color_prop(&o.background_color));
            return std::nullopt;
        }
        // Column, text and compute objects.
        if (p == "border")
            return with_expr("border", Prop{[&o] { return std::to_string(o.border); },
                                            [&o](const std::string& v) {
                                                auto n = parse_int(v);
                                                // Border styles run from 0 to 6. The same check
                                                // applies to the plain part of a value that carries
                                                // an expression.
                                                if (!n || *n < 0 || *n > 6) return false;
                                                o.border = static_cast<int>(*n);
                                                return true;
                                            }});
        if (p == "color") return with_expr("color", color_prop(&o.color));
        if (p == "font.face") return text_prop(&o.font.face);
        if (p == "font.height") return int_prop(&o.font.height);
        if (p == "font.weight") return with_expr("font.weight", int_prop(&o.font.weight));
        if (p == "font.italic") return bool_prop(&o.font.italic);
        if (p == "font.underline") return bool_prop(&o.font.underline);
        if (p == "alignment")
            return Prop{[&o] { return std::to_string(static_cast<int>(o.alignment)); },
                        [&o](const std::string& v) {
                            auto n = parse_int(v);
                            // The limits must match the values of Align, because of the cast
                            // below.
                            if (!n || *n < 0 || *n > 2) return false;
                            o.alignment = static_cast<Align>(*n);
                            return true;
                        }};
        if (p == "text" && o.kind == ObjectKind::Text) return text_prop(&o.text);
        // The kinds are narrowed step by step: text objects stop here and compute objects after
        // "expression", so the last properties are reached by column objects alone.
        if (o.kind == ObjectKind::Text) return std::nullopt;
        if (p == "format") {
            Prop base = text_prop(&o.format);
            // Reading differs from text_prop in one point: an empty format answers "?" so that the
            // answer is not blank. Writing is text_prop's own setter.
            return Prop{[&o] { return o.format.empty() ? std::string("?") : o.format; }, base.set};
        }
        // The new text is stored unparsed; Modify checks it afterwards and refuses the whole call
        // if it doesn't parse.
        if (p == "expression" && o.kind == ObjectKind::Compute) return text_prop(&o.expression);
        if (o.kind == ObjectKind::Compute) return std::nullopt;
        if (p == "tabsequence") return int_prop(&o.tab_sequence);
        if (p == "values") return code_table_prop(o);
        if (p == "protect") return with_expr("protect", bool_prop(&o.protect));
        return std::nullopt;
    }
};

// ---------------------------------------------------------------------------
// Describe

std::string Report::Describe(const std::string& what) const {
    // Several properties separated by blanks give one answer per line.
    std::string out;
    // Tells "nothing was asked" from "the answer is empty": blank input gives "!", while one
    // property with an empty value gives an empty string.
    bool first = true;
    size_t i = 0;
    while (i < what.size()) {
        while (i < what.size() && std::isspace(static_cast<unsigned char>(what[i]))) ++i;
        if (i >= what.size()) break;
        size_t j = i;
        while (j < what.size() && !std::isspace(static_cast<unsigned char>(what[j]))) ++j;
        std::string item = what.substr(i, j - i);
        i = j;
        std::string answer;
        if (!has_definition_) {
            // Without a definition the list of objects is empty rather than unknown; every other
            // property answers "!".
            answer = rt::same_name(item, "datawindow.objects") ? "" : "!";
        } else {
            bool known = false;
            // resolve needs a changeable report because its Props can also write. Describe calls
            // get alone, so the const promise holds.
            auto prop = PropertyAccess::resolve(const_cast<Report&>(*this), item, known);
            answer = prop ? prop->get() : "!";
        }
        // The separator depends on `first`, not on whether `out` is empty, so an empty first
        // answer still takes up its line and the answers stay in step with the questions.
        if (!first) out += '\n';
        out += answer;
        first = false;
    }
    return first ? "!" : out;
}

// ---------------------------------------------------------------------------
// Modify

namespace {

struct Assignment {
    // The value has its quotes removed and its escapes resolved, except for ~t.
    std::string target, value;
    size_t column;  // 1-based character position of the target
};

// Reads "target = value" items separated by blanks; values are bare words or
// quoted with ' or " (~ escapes the next character inside quotes).
bool parse_assignments(const std::string& s, std::vector<Assignment>& out, size_t& err_col) {
    size_t i = 0;
    auto blank = [&](size_t k) { return std::isspace(static_cast<unsigned char>(s[k])); };
    while (true) {
        while (i < s.size() && blank(i)) ++i;
        // Reaching the end here is success even if nothing was read; Modify refuses an empty list
        // itself.
        if (i >= s.size()) return true;
        Assignment a;
        a.column = i + 1;
        size_t start = i;
        while (i < s.size() && !blank(i) && s[i] != '=') ++i;
        a.target = s.substr(start, i - start);
        while (i < s.size() && blank(i)) ++i;
        // Points at the character found where "=" was expected: "t.x 5" gives column 5. When the
        // text ends first, it points at the start of the target.
        if (a.target.empty() || i >= s.size() || s[i] != '=') {
            err_col = i < s.size() ? i + 1 : a.column;
            return false;
        }
        ++i;
        while (i < s.size() && blank(i)) ++i;
        // A missing value is reported one past the end: "t.x=" has four characters and gives
        // column 5.
        if (i >= s.size()) {
            err_col = i + 1;
            return false;
        }
        if (s[i] == '\'' || s[i] == '"') {
            char q = s[i++];
            bool closed = false;
            while (i < s.size()) {
                // An escaped quote doesn't end the value: 'it~'s' reads as it's, and ~~ gives a
                // single ~. A ~ that is the very last character has nothing to escape and is taken
                // as it is.
                if (s[i] == '~' && i + 1 < s.size()) {
                    char e = s[i + 1];
                    if (e == 't')
                        a.value += "~t";  // kept: it separates value and expression
                    else if (e == 'n')
                        a.value += '\n';
                    else
                        a.value += e;
                    i += 2;
                    continue;
                }
                if (s[i] == q) {
                    closed = true;
                    ++i;
                    break;
                }
                a.value += s[i++];
            }
            // An open quote swallows the rest of the text, so the error points back at the target,
            // not at the end.
            if (!closed) {
                err_col = a.column;
                return false;
            }
        } else {
            // A bare word runs to the next blank with no escapes handled. A ~t in it stays as
            // written, the same form that a quoted value delivers.
            size_t vs = i;
            while (i < s.size() && !blank(i)) ++i;
            a.value = s.substr(vs, i - vs);
        }
        out.push_back(a);
    }
}

}  // namespace

std::string Report::Modify(const std::string& what) {
    // The platform's answer is the text; the status records the same.
    auto fail = [this](size_t col, const std::string& msg) {
        // The Report:: prefix is needed: inside this initializer a bare `fail` would mean the
        // lambda being declared.
        Report::fail(StatusCode::BadProperty, "Line 1 Column " + std::to_string(col) + ": " + msg);
        return outcome_.text;
    };
    // Clears the previous outcome, so an accepted call leaves a success status next to its empty
    // answer.
    succeed();
    std::vector<Assignment> items;
    size_t err_col = 1;
    // The syntax is checked before the definition, so a malformed text gets the syntax message
    // even on an empty report.
    if (!parse_assignments(what, items, err_col)) return fail(err_col, "incorrect syntax.");
    if (items.empty()) return fail(1, "incorrect syntax.");
    if (!has_definition_) return fail(1, "the report has no definition.");
    // All or nothing: every assignment is tried on a copy first.
    Definition saved = def_;
    // The assignments go straight into def_, and `saved` is the state to return to. In "a.x=5
    // b.y=oops" the first one has already been stored when the second fails, and is undone with
    // it. Each target is resolved anew, so no Prop is used after def_ is put back.
    for (const auto& a : items) {
        bool known = false;
        auto prop = PropertyAccess::resolve(*this, a.target, known);
        std::string err;
        if (!prop)
            err = known ? "unknown property '" + a.target + "'."
                        : "unknown object '" + a.target + "'.";
        else if (!prop->set)
            err = "property '" + a.target + "' cannot be changed.";
        else if (!prop->set(a.value))
            err = "bad value for '" + a.target + "'.";
        if (!err.empty()) {
            def_ = std::move(saved);
            return fail(a.column, err);
        }
    }
    // Expressions that the text changed and that do not parse refuse it too.
    for (size_t i = 0; i < def_.objects.size(); ++i) {
        // Objects can be compared by index because the setters change them in place; none is
        // added, removed or moved.
        const ReportObject& o = def_.objects[i];
        const ReportObject& before = saved.objects[i];
        std::vector<std::string> changed;
        // Only changed expressions are parsed. One that came with the definition and doesn't parse
        // is tolerated there, and must not block a Modify of something else.
        if (o.kind == ObjectKind::Compute && o.expression != before.expression)
            changed.push_back(o.expression);
        for (const auto& [p, text] : o.property_expressions) {
            auto it = before.property_expressions.find(p);
            if (it == before.property_expressions.end() || it->second != text)
                changed.push_back(text);
        }
        // `changed` holds copies of the texts, so they stay valid when def_ is replaced below.
        for (const auto& text : changed) {
            Expression e;
            std::string err;
            if (!e.parse(text, this, err)) {
                def_ = std::move(saved);
                // The assignment that brought in the expression is no longer known at this point,
                // so the column given is 1.
                return fail(1, err + ".");
            }
        }
    }
    // Must follow the last check: the parsed expressions used for drawing still belong to the old
    // definition until now, which is why the refusals above need not rebuild them.
    prepare_object_expressions();
    notify(Change::Properties);
    return "";
}

}  // namespace rt::report
