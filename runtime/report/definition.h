#pragma once
// The report definition model and its text syntax.
//
// A definition is plain data: where the rows come from, which columns they
// have, the bands, the visual objects with their properties, the
// presentation style and the print settings. The engine (report.h) holds one
// and answers Describe/Modify on it; the syntax below is what SyntaxFromSQL
// returns and what Create and the stored-definition registry take. The text
// form round-trips exactly: parse_definition(write_definition(d)) == d.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/base/value.h"

namespace rt::report {

// Version written on the first line of every definition text.
inline constexpr int kSyntaxVersion = 1;

enum class Style { Grid, Tabular, Freeform, Crosstab };
// The engine's units ("DataWindow.Units"): 0 layout units (the runtime's
// window units), 1 pixels, 2 thousandths of an inch, 3 thousandths of a cm.
enum class Units { Layout = 0, Pixels = 1, ThousandthInch = 2, ThousandthCm = 3 };
enum class BandKind { Header, Detail, Summary, Footer, GroupHeader, GroupTrailer };
enum class ObjectKind { Column, Text, Compute, Line, Rectangle };
enum class Align { Left = 0, Right = 1, Center = 2 };

// How a column's values are stored once retrieved.
enum class ColumnKind { Text, Integer, Real, Date };

// Retrieval argument of the SELECT, referenced there as :name.
struct Argument {
    std::string name;
    std::string type = "string";  // string, number, date, datetime
    bool operator==(const Argument&) const = default;
};

struct DataSource {
    std::string select;               // SELECT text in the database's dialect
    std::vector<Argument> arguments;  // in the order Retrieve takes them
    std::string update_table;         // empty: the report writes nothing back
    std::string sort;                 // current sort criteria ("col A, col2 D"), empty for none
    std::string filter;               // current filter expression, empty for none
    bool operator==(const DataSource&) const = default;
};

struct ColumnDef {
    ColumnDef() = default;
    ColumnDef(std::string name_, std::string type_, std::string dbname_ = {}, bool key_ = false,
              bool updatable_ = true)
        : name(std::move(name_)),
          type(std::move(type_)),
          dbname(std::move(dbname_)),
          key(key_),
          updatable(updatable_) {}
    std::string name;       // lower case, unique within the definition
    std::string type;       // database type text: char(10), decimal(0), number, long, date, ...
    std::string dbname;     // column of the update table it writes to; empty: the name
    bool key = false;       // part of the update table's key
    bool updatable = true;  // written back by Update (when the definition has an update table)
    bool operator==(const ColumnDef&) const = default;
};

// The storage kind a database type text maps to (char/varchar -> Text,
// long/int -> Integer, decimal(0) -> Integer, decimal(n>0)/number/real -> Real,
// date/datetime -> Date).
ColumnKind column_kind(const std::string& type);

struct BandDef {
    int height = 0;            // in the report's units
    int64_t color = 16777215;  // background, the runtime's colour value (r + 256 g + 65536 b)
    bool operator==(const BandDef&) const = default;
};

// A group level; reserved for grouped reports (the bands are kept and
// written, the pager does not break on groups yet).
struct GroupDef {
    std::vector<std::string> by;  // column names the group breaks on
    BandDef header, trailer;
    bool new_page = false;
    bool operator==(const GroupDef&) const = default;
};

struct Font {
    std::string face = "Arial";
    int height = 8;  // points
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

// One visual object. Which members matter depends on the kind:
//  Column    - column names the data column (usually equal to name), format, edit properties
//  Text      - text
//  Compute   - expression
//  Line      - x, y to x2, y2, pen_width
//  Rectangle - x, y, width, height, pen_width, background_color
struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    std::string name;  // unique within the definition
    BandKind band = BandKind::Header;
    int group = 0;  // 1-based group level for group bands, else 0
    int x = 0, y = 0, width = 0, height = 0;
    int x2 = 0, y2 = 0;  // lines only
    int pen_width = 1;
    int border = 0;     // 0 none, 1 shadow, 2 box, 3 resize, 4 underline, 5 lowered, 6 raised
    int64_t color = 0;  // text or pen colour
    int64_t background_color = 16777215;
    bool transparent = true;  // background not painted
    Font font;
    Align alignment = Align::Left;
    std::string format;    // display format, empty: the value's plain text
    int tab_sequence = 0;  // 0: not in the tab order
    bool protect = false;
    bool visible = true;
    std::string text;        // Text objects
    std::string expression;  // Compute objects
    std::string column;      // Column objects: the data column shown
    // Column objects: a code table, (data value, text shown) pairs; a value
    // not in the table shows as itself.
    std::vector<std::pair<std::string, std::string>> code_table;
    // Per-row expressions of single properties, keyed by lower-case property
    // name ("border", "color", "protect", ...): the value is computed for each
    // row; the constant member above is the default.
    std::map<std::string, std::string> property_expressions;
    bool operator==(const ReportObject&) const = default;
};

// The crosstab block of a crosstab report: the result columns come from the
// values of `columns`, one result row per distinct value of `rows`, and each
// cell holds the aggregates of `values` ("sum(totboys for crosstab)").
struct CrosstabDef {
    std::vector<std::string> columns;  // expressions whose values head the value columns
    std::vector<std::string> rows;     // expressions whose values label the rows
    std::vector<std::string> values;   // aggregate expressions of the cells
    std::vector<std::string> sources;  // source columns offered for re-arranging
    bool operator==(const CrosstabDef&) const = default;
};

struct PrintSettings {
    // Margins in the report's units.
    int margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    // "DataWindow.Print.Paper.Size": 0 the printer's default (A4 here),
    // 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5.
    int paper_size = 0;
    // "DataWindow.Print.Orientation": 0 default (portrait), 1 landscape, 2 portrait.
    int orientation = 0;
    bool preview = false;    // print preview shown in the control
    int preview_zoom = 100;  // percent
    std::string document_name;
    bool operator==(const PrintSettings&) const = default;
};

// A lookup of names in a vector of named things (columns, objects), built at
// the first lookup and built again when the vector has been reallocated or
// resized. It is no part of the definition's value: copies start empty and
// it never makes two definitions differ. A hit is checked against the name
// it points at; a miss (or a stale hit) is answered by a plain search, so a
// name changed in place is still found. (A name changed in place to that of
// a later item would find the later one until the vector is resized; the
// engine gives names when it builds a definition and never so renames.)
class NameIndex {
  public:
    NameIndex() = default;
    NameIndex(const NameIndex&) {}
    NameIndex& operator=(const NameIndex&) {
        clear();
        return *this;
    }
    // A moved vector keeps its elements where they were: so may its lookup
    // (a definition moved whole, as a built crosstab's is, keeps its index).
    NameIndex(NameIndex&& o) noexcept : map_(std::move(o.map_)), data_(o.data_), size_(o.size_) {
        o.clear();
    }
    NameIndex& operator=(NameIndex&& o) noexcept {
        map_ = std::move(o.map_);
        data_ = o.data_;
        size_ = o.size_;
        o.clear();
        return *this;
    }
    bool operator==(const NameIndex&) const { return true; }

    template <class T>
    int find(const std::vector<T>& items, std::string_view name) const {
        if (items.size() < kLinear) return search(items, name);
        if (data_ != static_cast<const void*>(items.data()) || size_ != items.size()) {
            clear();
            map_.reserve(items.size());
            for (size_t i = 0; i < items.size(); ++i)
                map_.try_emplace(key(items[i].name), static_cast<int>(i));
            data_ = items.data();
            size_ = items.size();
        }
        auto it = map_.find(key(name));
        if (it != map_.end() && same(items[static_cast<size_t>(it->second)].name, name))
            return it->second;
        return search(items, name);
    }

  private:
    static constexpr size_t kLinear = 16;  // a plain search is as quick for so few
    static std::string key(std::string_view name);
    static bool same(std::string_view a, std::string_view b);
    template <class T>
    static int search(const std::vector<T>& items, std::string_view name) {
        for (size_t i = 0; i < items.size(); ++i)
            if (same(items[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    void clear() const {
        map_.clear();
        data_ = nullptr;
        size_ = 0;
    }
    mutable std::unordered_map<std::string, int> map_;
    mutable const void* data_ = nullptr;
    mutable size_t size_ = 0;
};

struct Definition {
    Style style = Style::Tabular;
    Units units = Units::Layout;
    int64_t color = 16777215;  // the report's background ("DataWindow.Color")
    DataSource source;
    std::vector<ColumnDef> columns;
    BandDef header{0}, detail{0}, summary{0}, footer{0};
    std::vector<GroupDef> groups;
    std::vector<ReportObject> objects;  // in definition order ("DataWindow.Objects")
    CrosstabDef crosstab;               // used when style is Crosstab
    PrintSettings print;
    bool operator==(const Definition&) const = default;

    // 0-based index of the column or object named `name` (case-insensitive), -1 when none.
    int column_index(const std::string& name) const { return column_names_.find(columns, name); }
    int object_index(const std::string& name) const { return object_names_.find(objects, name); }
    BandDef& band(BandKind kind);
    const BandDef& band(BandKind kind) const;

  private:
    // Wide reports (a crosstab with a column per school) look names up per
    // object: a search each would make them quadratic.
    NameIndex column_names_, object_names_;
};

// Writes the definition in the engine's syntax (documented in README.md).
std::string write_definition(const Definition& d);
// Parses a definition text. On failure returns false and sets `error` to
// "Line L Column C: <what>"; `out` is then unchanged.
bool parse_definition(const std::string& text, Definition& out, std::string& error);

// An object of `kind` named `name` at (x, y) of `band`, w x h layout units,
// for definitions built in code; a column object shows the column of its name.
ReportObject object_at(ObjectKind kind, const std::string& name, BandKind band, int x, int y, int w,
                       int h);

// Names of the enumerations as the syntax and Describe write them.
// A column or value name as a generated report heads it: underscores shown
// as blanks, words capitalised ("pbc_tnam" -> "Pbc Tnam", "c1_rep_b" ->
// "C1 Rep B").
std::string label_of(const std::string& name);
const char* style_name(Style s);             // grid, tabular, freeform, crosstab
const char* band_name(BandKind b);           // header, detail, summary, footer, header.N, trailer.N
const char* object_kind_name(ObjectKind k);  // column, text, compute, line, rectangle

}  // namespace rt::report
