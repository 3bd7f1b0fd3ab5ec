/*
 * Turns a report definition into its text form and back, and holds the small helpers that name its
 * styles, bands, object kinds and column types. write_definition emits a heading, one record per
 * part of the definition and a closing "end". parse_definition runs the other way: a Lexer cuts
 * the text into tokens, read_record gathers one record's key=value fields, and a read_ function
 * per record name moves them into the Definition. Writer and parser share the name tables, and a
 * property added to one side must be added to the other, as leftover fields are refused. Record
 * order matters in one place: a column object must come after the datacolumn it shows.
 */
#include "runtime/report/definition.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>

#include "runtime/base/names.h"
#include "runtime/base/text.h"

namespace rt::report {

namespace {}  // namespace

// Classifies by the bare type name: it is lowercased and cut at the first "(", so "Decimal(10,2)"
// becomes "decimal" and gives Real. A name in none of the lists, an empty one included, counts as
// Text.
ColumnKind column_kind(const std::string& type) {
    std::string t = Lower(Trim(type));
    std::string head = t.substr(0, t.find('('));
    // Trimmed again because the cut can leave a blank at the end: "decimal (10,2)" gives "decimal
    // " here, which would match no name.
    head = Trim(head);
    if (head == "long" || head == "int" || head == "integer" || head == "ulong" ||
        head == "smallint" || head == "uint")
        return ColumnKind::Integer;
    if (head == "decimal" || head == "number" || head == "real" || head == "double" ||
        head == "float" || head == "numeric")
        return ColumnKind::Real;
    if (head == "date" || head == "datetime" || head == "time" || head == "timestamp")
        return ColumnKind::Date;
    return ColumnKind::Text;
}

// Leaves the rule for names to rt::name_key, as same() does to rt::same_name, so that the index
// keeps no rule of its own that could drift from the rest of rt.
std::string NameIndex::key(std::string_view name) {
    return rt::name_key(name);
}

bool NameIndex::same(std::string_view a, std::string_view b) {
    return rt::same_name(a, b);
}

// Gives access to the four fixed bands only. The group kinds fall into the default and yield the
// detail band; a group's own header and trailer are reached through groups.
BandDef& Definition::band(BandKind kind) {
    switch (kind) {
        case BandKind::Header:
            return header;
        case BandKind::Summary:
            return summary;
        case BandKind::Footer:
            return footer;
        default:
            return detail;
    }
}

const BandDef& Definition::band(BandKind kind) const {
    // The cast lets both overloads share one switch. Nothing is changed through it, since the
    // other overload only picks a member and the result is const again.
    return const_cast<Definition*>(this)->band(kind);
}

// Builds an object with its place set and the rest left at ReportObject's defaults. A column
// object shows the data column of the same name, so a caller that wants another column must set it
// afterwards.
ReportObject object_at(ObjectKind kind, const std::string& name, BandKind band, int x, int y, int w,
                       int h) {
    ReportObject o;
    o.kind = kind;
    o.name = name;
    if (kind == ObjectKind::Column) o.column = name;
    o.band = band;
    o.x = x, o.y = y, o.width = w, o.height = h;
    return o;
}

// Makes a readable label from a column name: underscores become blanks, each word starts with a
// capital and the rest is lowered, so "ac_year" gives "Ac Year" and "TOTBOYS" gives "Totboys".
std::string label_of(const std::string& name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        if (c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        // The casts to unsigned char are needed because toupper and tolower are undefined for
        // negative values, which a plain char can hold for bytes above 127.
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A blank already in the name starts a new word too, just as an underscore does.
        start = c == ' ';
    }
    return out;
}

// These words are part of the text format: the writer emits them and parse_style compares against
// them. Changing one makes stored definitions with the old word unreadable.
const char* style_name(Style s) {
    switch (s) {
        case Style::Grid:
            return "grid";
        case Style::Tabular:
            return "tabular";
        case Style::Freeform:
            return "freeform";
        case Style::Crosstab:
            return "crosstab";
    }
    return "tabular";
}

// The four plain names are what the text format uses. The two group names carry no number, so
// band_text writes group bands itself and does not take them from here.
const char* band_name(BandKind b) {
    switch (b) {
        case BandKind::Header:
            return "header";
        case BandKind::Detail:
            return "detail";
        case BandKind::Summary:
            return "summary";
        case BandKind::Footer:
            return "footer";
        case BandKind::GroupHeader:
            return "header.group";
        case BandKind::GroupTrailer:
            return "trailer.group";
    }
    return "detail";
}

// The result doubles as the record name of an object in the text format. A new kind needs its name
// here, in the list in read_object and in the record names that parse_text accepts.
const char* object_kind_name(ObjectKind k) {
    switch (k) {
        case ObjectKind::Column:
            return "column";
        case ObjectKind::Text:
            return "text";
        case ObjectKind::Compute:
            return "compute";
        case ObjectKind::Line:
            return "line";
        case ObjectKind::Rectangle:
            return "rectangle";
    }
    return "text";
}

// ---------------------------------------------------------------------------
// Writer

namespace {

std::string quote(const std::string& s) {
    return rt::quote_text(s);
}

const char* yn(bool b) {
    return b ? "yes" : "no";
}

const char* align_name(Align a) {
    switch (a) {
        case Align::Right:
            return "right";
        case Align::Center:
            return "center";
        default:
            return "left";
    }
}

// Group bands are written with their number, so the trailer of group 2 becomes "trailer.2";
// parse_band_ref reads this form back.
std::string band_text(BandKind b, int group) {
    if (b == BandKind::GroupHeader) return "header." + std::to_string(group);
    if (b == BandKind::GroupTrailer) return "trailer." + std::to_string(group);
    return band_name(b);
}

// Builds the text record by record: record() opens one, the field methods add to it, end() closes
// it. The calls must keep that order, since nothing here checks it.
class Writer {
  public:
    void record(const std::string& name) {
        out_ << name << "(";
        first_ = true;
    }
    // The value goes out as it is, so it must already be a single token: a number, a plain word or
    // a quoted text. Free text has to go through str(), which quotes it.
    void kv(const std::string& k, const std::string& raw) {
        if (!first_) out_ << ' ';
        out_ << k << '=' << raw;
        first_ = false;
    }
    void str(const std::string& k, const std::string& v) { kv(k, quote(v)); }
    void num(const std::string& k, int64_t v) { kv(k, std::to_string(v)); }
    void flag(const std::string& k, bool v) { kv(k, yn(v)); }
    void end() { out_ << ")\n"; }
    void line(const std::string& s) { out_ << s << "\n"; }
    std::string text() const { return out_.str(); }

  private:
    std::ostringstream out_;
    // True until the record's first field is written, so that blanks stand between fields but not
    // after the "(". record() sets it again for the next one.
    bool first_ = true;
};

void write_band(Writer& w, const char* kind, const BandDef& b) {
    w.record("band");
    w.kv("kind", kind);
    w.num("height", b.height);
    w.num("color", b.color);
    w.end();
}

}  // namespace

// Writes every property, even one still at its default, so that the text does not depend on the
// defaults of the program that reads it.
std::string write_definition(const Definition& d) {
    Writer w;
    w.line("telvane-report " + std::to_string(kSyntaxVersion));
    w.record("report");
    w.kv("style", style_name(d.style));
    w.num("units", static_cast<int>(d.units));
    w.num("color", d.color);
    w.end();
    w.record("source");
    w.str("select", d.source.select);
    w.str("update", d.source.update_table);
    w.str("sort", d.source.sort);
    w.str("filter", d.source.filter);
    w.end();
    for (const auto& a : d.source.arguments) {
        w.record("argument");
        w.str("name", a.name);
        w.str("type", a.type);
        w.end();
    }
    // Data columns go out before the objects because the parser checks a column object against the
    // data columns read so far; the other order would be refused on reading.
    for (const auto& c : d.columns) {
        w.record("datacolumn");
        w.str("name", c.name);
        w.str("type", c.type);
        w.str("dbname", c.dbname);
        w.flag("key", c.key);
        w.flag("update", c.updatable);
        w.end();
    }
    write_band(w, "header", d.header);
    write_band(w, "detail", d.detail);
    write_band(w, "summary", d.summary);
    write_band(w, "footer", d.footer);
    for (const auto& g : d.groups) {
        w.record("group");
        // The "by" key is repeated once per grouping column, and its order is kept; read_group
        // collects them again with take_all.
        for (const auto& b : g.by) w.str("by", b);
        w.flag("newpage", g.new_page);
        w.num("header.height", g.header.height);
        w.num("header.color", g.header.color);
        w.num("trailer.height", g.trailer.height);
        w.num("trailer.color", g.trailer.color);
        w.end();
    }
    for (const auto& o : d.objects) {
        w.record(object_kind_name(o.kind));
        w.str("name", o.name);
        w.kv("band", band_text(o.band, o.group));
        w.num("x", o.x);
        w.num("y", o.y);
        w.num("width", o.width);
        w.num("height", o.height);
        w.num("x2", o.x2);
        w.num("y2", o.y2);
        w.num("pen", o.pen_width);
        w.num("border", o.border);
        w.num("color", o.color);
        w.num("background", o.background_color);
        w.flag("transparent", o.transparent);
        w.str("font.face", o.font.face);
        w.num("font.height", o.font.height);
        w.num("font.weight", o.font.weight);
        w.flag("font.italic", o.font.italic);
        w.flag("font.underline", o.font.underline);
        w.kv("alignment", align_name(o.alignment));
        w.str("format", o.format);
        w.num("tabsequence", o.tab_sequence);
        w.flag("protect", o.protect);
        w.flag("visible", o.visible);
        w.str("text", o.text);
        w.str("expression", o.expression);
        w.str("column", o.column);
        // Value and shown text share one field, split by a tab. The reader cuts at the first tab,
        // so the shown text may hold further tabs but the value must hold none.
        for (const auto& [value, shown] : o.code_table) w.str("code", value + '\t' + shown);
        for (const auto& [prop, expr] : o.property_expressions) w.str("expr." + prop, expr);
        w.end();
    }
    // A crosstab design gets its block even when that is empty, and a design of another style
    // keeps a block that has been filled in, so neither is lost in a round trip.
    if (d.style == Style::Crosstab || !(d.crosstab == CrosstabDef{})) {
        w.record("crosstab");
        for (const auto& s : d.crosstab.columns) w.str("column", s);
        for (const auto& s : d.crosstab.rows) w.str("row", s);
        for (const auto& s : d.crosstab.values) w.str("value", s);
        for (const auto& s : d.crosstab.sources) w.str("source", s);
        w.end();
    }
    w.record("print");
    w.num("margin.left", d.print.margin_left);
    w.num("margin.right", d.print.margin_right);
    w.num("margin.top", d.print.margin_top);
    w.num("margin.bottom", d.print.margin_bottom);
    w.num("paper.size", d.print.paper_size);
    w.num("orientation", d.print.orientation);
    w.flag("preview", d.print.preview);
    w.num("preview.zoom", d.print.preview_zoom);
    w.str("documentname", d.print.document_name);
    w.end();
    w.line("end");
    return w.text();
}

// ---------------------------------------------------------------------------
// Parser

namespace {

// A token with the position of its first character. The kind starts as End, so a token that is
// never filled in means the end of the text.
struct Token {
    enum Kind { Word, String, Punct, End } kind = End;
    std::string text;
    int line = 1, col = 1;
};

// Thrown from any depth of the parser and turned into a message in parse_definition. It does not
// derive from std::exception, hence the separate catch there.
struct SyntaxError {
    int line, col;
    std::string what;
};

// Cuts the text into words, quoted texts and the marks ( ) and =. It keeps only a reference to the
// text, which must outlive it.
class Lexer {
  public:
    explicit Lexer(const std::string& s) : s_(s) {}

    // Returns the next token, or an End token once the text is used up; further calls then return
    // End again. Anything that starts no token throws.
    Token next() {
        skip_blanks();
        Token t;
        t.line = line_;
        t.col = col_;
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        if (c == '(' || c == ')' || c == '=') {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            advance();
            return t;
        }
        if (c == '"') {
            t.kind = Token::String;
            advance();
            while (true) {
                // Reported at the opening quote, not at the end of the text, since the quote is
                // where the reader can find the mistake. Line breaks inside the quotes are
                // accepted as part of the text.
                if (pos_ >= s_.size()) throw SyntaxError{t.line, t.col, "unterminated text"};
                char ch = s_[pos_];
                if (ch == '"') {
                    advance();
                    break;
                }
                if (ch == '\\') {
                    advance();
                    if (pos_ >= s_.size()) throw SyntaxError{t.line, t.col, "unterminated text"};
                    char e = s_[pos_];
                    switch (e) {
                        case 'n':
                            t.text += '\n';
                            break;
                        case 't':
                            t.text += '\t';
                            break;
                        case 'r':
                            t.text += '\r';
                            break;
                        case '\\':
                            t.text += '\\';
                            break;
                        case '"':
                            t.text += '"';
                            break;
                        case 'x': {
                            // Exactly two hex digits must follow the x. With \x41, pos_ stands on
                            // the x and the digits are at pos_ + 1 and pos_ + 2, so both have to
                            // lie inside the text.
                            if (pos_ + 2 >= s_.size() ||
                                !std::isxdigit((unsigned char)s_[pos_ + 1]) ||
                                !std::isxdigit((unsigned char)s_[pos_ + 2]))
                                throw SyntaxError{line_, col_, "bad escape in text"};
                            t.text +=
                                static_cast<char>(std::stoi(s_.substr(pos_ + 1, 2), nullptr, 16));
                            // These two steps stop on the last digit; the advance after the
                            // switch, shared by all escapes, moves past it.
                            advance();
                            advance();
                            break;
                        }
                        default:
                            throw SyntaxError{line_, col_, "bad escape in text"};
                    }
                    advance();
                    continue;
                }
                t.text += ch;
                advance();
            }
            return t;
        }
        if (is_word(c)) {
            t.kind = Token::Word;
            while (pos_ < s_.size() && is_word(s_[pos_])) {
                t.text += s_[pos_];
                advance();
            }
            return t;
        }
        throw SyntaxError{line_, col_, std::string("unexpected character '") + c + "'"};
    }

  private:
    // Dots, signs and underscores belong to words, so that "header.height", "-12" and
    // "telvane-report" are each one token and need no quotes.
    static bool is_word(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
               c == '+';
    }
    void skip_blanks() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) advance();
    }
    // The only place that moves pos_, which keeps line and column in step with it. Callers must
    // make sure that pos_ is inside the text. Columns count bytes, and a tab counts as one.
    void advance() {
        if (s_[pos_] == '\n') {
            ++line_;
            col_ = 1;
        } else {
            ++col_;
        }
        ++pos_;
    }
    const std::string& s_;
    size_t pos_ = 0;
    int line_ = 1, col_ = 1;
};

// One record's key=value pairs, in order (keys may repeat).
struct Field {
    std::string key, value;
    // The token of the key, not of the value, so messages about a bad value point to the
    // property's name.
    Token at;
    // Set once a reader has taken the field; whatever is still unset at finish() is an error.
    bool used = false;
};

// The fields of one record, looked up by key, so their order in the text matters only among
// repeats of the same key. The pointers handed out point into the fields vector and hold only
// while nothing is added to it.
struct Record {
    Token name;
    std::vector<Field> fields;
    Token close;

    Field* find(const std::string& key) {
        for (auto& f : fields)
            if (!f.used && f.key == key) return &f;
        return nullptr;
    }
    // Takes the first unused field with this key. A key meant to occur once but given twice leaves
    // its second copy unused, and finish() then rejects it.
    std::optional<std::string> take(const std::string& key) {
        if (Field* f = find(key)) {
            f->used = true;
            return f->value;
        }
        return std::nullopt;
    }
    std::vector<std::string> take_all(const std::string& key) {
        std::vector<std::string> out;
        for (auto& f : fields)
            if (!f.used && f.key == key) {
                f.used = true;
                out.push_back(f.value);
            }
        return out;
    }
    // Leaves the target as it was when the key is absent, so a missing property keeps its default.
    // num() and flag() do the same.
    void str(const std::string& key, std::string& out) {
        if (auto v = take(key)) out = *v;
    }
    // Finds the field a take() has just returned, for its position in a message: fields are taken
    // in text order, so the last used one is the latest. Null when the key was never taken.
    Field* last_taken(const std::string& key) {
        Field* r = nullptr;
        for (auto& f : fields)
            if (f.used && f.key == key) r = &f;
        return r;
    }
    template <class T>
    void num(const std::string& key, T& out) {
        if (auto v = take(key)) {
            Field* f = last_taken(key);
            try {
                size_t n = 0;
                long long x = std::stoll(*v, &n);
                // stoll stops at the first character that is no digit, so "12px" would pass as 12;
                // comparing the count used, 2, with the length, 4, refuses it.
                if (n != v->size()) throw std::invalid_argument("x");
                // The value is read as long long and checked against the target's own range before
                // the cast, which would otherwise change a number that is too large.
                if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
                    throw std::out_of_range("x");
                out = static_cast<T>(x);
            } catch (...) {
                // One message covers a text that is no number, trailing characters and a value out
                // of range, whether stoll or the checks above threw.
                throw SyntaxError{f->at.line, f->at.col, "'" + key + "' needs a number"};
            }
        }
    }
    void flag(const std::string& key, bool& out) {
        if (auto v = take(key)) {
            if (*v == "yes")
                out = true;
            else if (*v == "no")
                out = false;
            else {
                Field* f = last_taken(key);
                throw SyntaxError{f->at.line, f->at.col, "'" + key + "' needs yes or no"};
            }
        }
    }
    // Must run after the record's reader has taken its fields. It turns misspelt and surplus
    // properties into errors instead of dropping them silently.
    void finish() {
        for (auto& f : fields)
            if (!f.used) throw SyntaxError{f.at.line, f.at.col, "unknown property '" + f.key + "'"};
    }
};

// Reads from the "(" to the matching ")" after a record's name. It checks the shape only; which
// keys and values make sense is left to the record's reader.
Record read_record(Lexer& lx, const Token& name) {
    Record r;
    r.name = name;
    Token t = lx.next();
    if (t.kind != Token::Punct || t.text != "(")
        throw SyntaxError{t.line, t.col, "'(' expected after " + name.text};
    while (true) {
        Token k = lx.next();
        if (k.kind == Token::End) throw SyntaxError{k.line, k.col, "unexpected end of text"};
        if (k.kind == Token::Punct && k.text == ")") {
            r.close = k;
            return r;
        }
        if (k.kind != Token::Word) throw SyntaxError{k.line, k.col, "property name expected"};
        Token eq = lx.next();
        if (eq.kind == Token::End) throw SyntaxError{eq.line, eq.col, "unexpected end of text"};
        if (eq.kind != Token::Punct || eq.text != "=")
            throw SyntaxError{eq.line, eq.col, "'=' expected after " + k.text};
        Token v = lx.next();
        if (v.kind == Token::End) throw SyntaxError{v.line, v.col, "unexpected end of text"};
        // Words and quoted texts are both accepted and no longer told apart afterwards, so
        // height=80 and height="80" mean the same.
        if (v.kind != Token::Word && v.kind != Token::String)
            throw SyntaxError{v.line, v.col, "value expected for " + k.text};
        r.fields.push_back({k.text, v.text, k, false});
    }
}

Style parse_style(const std::string& s, const Token& at) {
    for (Style st : {Style::Grid, Style::Tabular, Style::Freeform, Style::Crosstab})
        if (s == style_name(st)) return st;
    throw SyntaxError{at.line, at.col, "unknown style '" + s + "'"};
}

// Accepts a plain band name, or "header." or "trailer." with a group number from 1 up: "header.2"
// is the header of group 2, while "header.0" and "header.x" are refused.
void parse_band_ref(const std::string& s, const Token& at, ReportObject& o) {
    for (BandKind b : {BandKind::Header, BandKind::Detail, BandKind::Summary, BandKind::Footer})
        if (s == band_name(b)) {
            o.band = b;
            o.group = 0;
            return;
        }
    auto group_of = [&](const std::string& prefix, BandKind kind) {
        if (s.rfind(prefix, 0) != 0) return false;
        std::string n = s.substr(prefix.size());
        // Only digits may reach stoi, which would also take a sign or stop early at a letter.
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return false;
        o.band = kind;
        o.group = std::stoi(n);
        return o.group > 0;
    };
    if (group_of("header.", BandKind::GroupHeader) || group_of("trailer.", BandKind::GroupTrailer))
        return;
    throw SyntaxError{at.line, at.col, "unknown band '" + s + "'"};
}

// Unlike Record::find, this also returns fields already taken, which is needed for a position
// after the value was read. Null when the record has no such key.
Field* field_of(Record& r, const std::string& key) {
    for (auto& f : r.fields)
        if (f.key == key) return &f;
    return nullptr;
}

// The heading of a definition: the word and a version this reader knows.
void read_heading(Lexer& lx) {
    Token head = lx.next();
    if (head.kind != Token::Word || head.text != "telvane-report")
        throw SyntaxError{head.line, head.col, "not a report definition"};
    Token ver = lx.next();
    if (ver.kind != Token::Word || ver.text.find_first_not_of("0123456789") != std::string::npos)
        throw SyntaxError{ver.line, ver.col, "version number expected"};
    // Versions from 1 up to kSyntaxVersion are read. A higher one is refused, as it may hold
    // records this parser does not know.
    if (std::stoi(ver.text) > kSyntaxVersion || std::stoi(ver.text) < 1)
        throw SyntaxError{ver.line, ver.col, "unsupported version " + ver.text};
}

void read_report(Record& r, Definition& d) {
    if (auto s = r.take("style")) d.style = parse_style(*s, r.last_taken("style")->at);
    // Read as a plain number first, so that the range is checked before the cast to Units. A
    // report record without the property gets units 0.
    int units = 0;
    r.num("units", units);
    if (units < 0 || units > 3)
        throw SyntaxError{r.last_taken("units")->at.line, r.last_taken("units")->at.col,
                          "units must be 0 to 3"};
    d.units = static_cast<Units>(units);
    r.num("color", d.color);
}

void read_source(Record& r, Definition& d) {
    r.str("select", d.source.select);
    r.str("update", d.source.update_table);
    r.str("sort", d.source.sort);
    r.str("filter", d.source.filter);
}

void read_argument(Record& r, Definition& d) {
    Argument a;
    r.str("name", a.name);
    r.str("type", a.type);
    d.source.arguments.push_back(a);
}

// Names seen so far, so that each new column or object is checked against
// them at once rather than by a scan of all before it.
struct SeenNames {
    rt::NameMap<int> columns, objects;
};

void read_datacolumn(Record& r, const Token& t, Definition& d, SeenNames& seen) {
    ColumnDef c;
    r.str("name", c.name);
    r.str("type", c.type);
    r.str("dbname", c.dbname);
    r.flag("key", c.key);
    r.flag("update", c.updatable);
    if (c.name.empty()) throw SyntaxError{t.line, t.col, "column without a name"};
    // Checked before the column is added, so d.columns never holds two columns that count as the
    // same name.
    if (seen.columns.contains(c.name))
        throw SyntaxError{t.line, t.col, "column '" + c.name + "' defined twice"};
    seen.columns.set(c.name, static_cast<int>(d.columns.size()));
    d.columns.push_back(c);
}

void read_band(Record& r, const Token& t, Definition& d) {
    std::string kind;
    r.str("kind", kind);
    BandDef* b = nullptr;
    if (kind == "header")
        b = &d.header;
    else if (kind == "detail")
        b = &d.detail;
    else if (kind == "summary")
        b = &d.summary;
    else if (kind == "footer")
        b = &d.footer;
    else
        throw SyntaxError{t.line, t.col, "unknown band '" + kind + "'"};
    // Writes straight into the definition's band, so a height or colour that is not given keeps
    // the value the band already had.
    r.num("height", b->height);
    r.num("color", b->color);
}

void read_group(Record& r, Definition& d) {
    GroupDef g;
    // All "by" fields are taken, in text order, since a group may break on several columns. A
    // record without one gives a group with an empty list.
    g.by = r.take_all("by");
    r.flag("newpage", g.new_page);
    r.num("header.height", g.header.height);
    r.num("header.color", g.header.color);
    r.num("trailer.height", g.trailer.height);
    r.num("trailer.color", g.trailer.color);
    d.groups.push_back(g);
}

// Where an object sits and how it is drawn.
void read_object_look(Record& r, ReportObject& o) {
    r.num("x", o.x);
    r.num("y", o.y);
    r.num("width", o.width);
    r.num("height", o.height);
    r.num("x2", o.x2);
    r.num("y2", o.y2);
    r.num("pen", o.pen_width);
    r.num("border", o.border);
    r.num("color", o.color);
    r.num("background", o.background_color);
    r.flag("transparent", o.transparent);
    r.str("font.face", o.font.face);
    r.num("font.height", o.font.height);
    r.num("font.weight", o.font.weight);
    r.flag("font.italic", o.font.italic);
    r.flag("font.underline", o.font.underline);
    if (auto a = r.take("alignment")) {
        if (*a == "left")
            o.alignment = Align::Left;
        else if (*a == "right")
            o.alignment = Align::Right;
        else if (*a == "center")
            o.alignment = Align::Center;
        else {
            Field* f = r.last_taken("alignment");
            throw SyntaxError{f->at.line, f->at.col, "unknown alignment '" + *a + "'"};
        }
    }
}

// A column, text, compute, line or rectangle record.
void read_object(Record& r, const Token& t, Definition& d, SeenNames& seen) {
    const std::string& n = t.text;
    ReportObject o;
    for (ObjectKind k : {ObjectKind::Column, ObjectKind::Text, ObjectKind::Compute,
                         ObjectKind::Line, ObjectKind::Rectangle})
        if (n == object_kind_name(k)) o.kind = k;
    r.str("name", o.name);
    if (auto b = r.take("band")) parse_band_ref(*b, r.last_taken("band")->at, o);
    read_object_look(r, o);
    r.str("format", o.format);
    r.num("tabsequence", o.tab_sequence);
    r.flag("protect", o.protect);
    r.flag("visible", o.visible);
    r.str("text", o.text);
    r.str("expression", o.expression);
    r.str("column", o.column);
    for (const std::string& entry : r.take_all("code")) {
        // Only the first tab separates: "1", tab, "Yes" gives the value "1" shown as "Yes". An
        // empty part on either side is allowed, a missing tab is not.
        size_t tab = entry.find('\t');
        if (tab == std::string::npos) {
            Field* f = r.last_taken("code");
            throw SyntaxError{f->at.line, f->at.col, "a code needs a value, a tab and a text"};
        }
        o.code_table.emplace_back(entry.substr(0, tab), entry.substr(tab + 1));
    }
    // The part after "expr." is the property's name, so these keys cannot be listed beforehand and
    // are marked used by hand. A bare "expr." has no name, stays unused and is refused by
    // finish(). If a property is given twice, the later one wins.
    for (auto& f : r.fields)
        if (!f.used && f.key.rfind("expr.", 0) == 0 && f.key.size() > 5) {
            f.used = true;
            o.property_expressions[f.key.substr(5)] = f.value;
        }
    if (o.name.empty()) throw SyntaxError{t.line, t.col, "object without a name"};
    if (seen.objects.contains(o.name))
        throw SyntaxError{t.line, t.col, "object '" + o.name + "' defined twice"};
    // Only data columns read before this record count. The message points to the "column"
    // property, or to the record's name when that property is missing.
    if (o.kind == ObjectKind::Column && !seen.columns.contains(o.column)) {
        Field* f = field_of(r, "column");
        Token at = f ? f->at : t;
        throw SyntaxError{at.line, at.col, "no data column '" + o.column + "'"};
    }
    seen.objects.set(o.name, static_cast<int>(d.objects.size()));
    d.objects.push_back(std::move(o));
}

// Replaces all four lists, so a second crosstab record does not add to the first: a list it does
// not mention becomes empty.
void read_crosstab(Record& r, Definition& d) {
    d.crosstab.columns = r.take_all("column");
    d.crosstab.rows = r.take_all("row");
    d.crosstab.values = r.take_all("value");
    d.crosstab.sources = r.take_all("source");
}

void read_print(Record& r, Definition& d) {
    r.num("margin.left", d.print.margin_left);
    r.num("margin.right", d.print.margin_right);
    r.num("margin.top", d.print.margin_top);
    r.num("margin.bottom", d.print.margin_bottom);
    r.num("paper.size", d.print.paper_size);
    r.num("orientation", d.print.orientation);
    r.flag("preview", d.print.preview);
    r.num("preview.zoom", d.print.preview_zoom);
    if (d.print.preview_zoom < 1 || d.print.preview_zoom > 1000) {
        Field* f = r.last_taken("preview.zoom");
        throw SyntaxError{f->at.line, f->at.col, "preview.zoom must be 1 to 1000"};
    }
    r.str("documentname", d.print.document_name);
}

// Reads the heading, then records until the word "end". Each record is read whole before its name
// is looked at, so a fault in its shape is reported ahead of an unknown name.
Definition parse_text(const std::string& text) {
    Lexer lx(text);
    read_heading(lx);

    Definition d;
    SeenNames seen;
    bool ended = false;
    while (!ended) {
        Token t = lx.next();
        if (t.kind == Token::End)
            throw SyntaxError{t.line, t.col, "unexpected end of text ('end' missing)"};
        if (t.kind != Token::Word) throw SyntaxError{t.line, t.col, "record name expected"};
        if (t.text == "end") {
            // "end" must be the last token; only blanks may follow it. Together with the check for
            // a missing "end", this catches texts that were cut off or joined.
            Token after = lx.next();
            if (after.kind != Token::End)
                throw SyntaxError{after.line, after.col, "text after 'end'"};
            ended = true;
            break;
        }
        Record r = read_record(lx, t);
        const std::string& n = t.text;
        if (n == "report")
            read_report(r, d);
        else if (n == "source")
            read_source(r, d);
        else if (n == "argument")
            read_argument(r, d);
        else if (n == "datacolumn")
            read_datacolumn(r, t, d, seen);
        else if (n == "band")
            read_band(r, t, d);
        else if (n == "group")
            read_group(r, d);
        else if (n == "column" || n == "text" || n == "compute" || n == "line" || n == "rectangle")
            read_object(r, t, d, seen);
        else if (n == "crosstab")
            read_crosstab(r, d);
        else if (n == "print")
            read_print(r, d);
        else
            throw SyntaxError{t.line, t.col, "unknown record '" + n + "'"};
        // Comes after the reader for every kind of record, so a faulty value is reported before an
        // unknown property of the same record.
        r.finish();
    }
    return d;
}

}  // namespace

bool parse_definition(const std::string& text, Definition& out, std::string& error) {
    try {
        // The text is parsed into a definition of its own and assigned only on success, so after a
        // failure out still holds what it held before.
        out = parse_text(text);
        error.clear();
        return true;
    } catch (const SyntaxError& e) {
        error =
            "Line " + std::to_string(e.line) + " Column " + std::to_string(e.col) + ": " + e.what;
        return false;
    } catch (const std::exception& e) {
        error = std::string("Line 1 Column 1: ") + e.what();
        return false;
    }
}

}  // namespace rt::report
