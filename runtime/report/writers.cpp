#include "runtime/report/writers.h"

#include <zlib.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "runtime/base/text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"

namespace rt::report {

namespace {

using Access = detail::ReportAccess;

// ---------------------------------------------------------------------------
// Cell texts

// The plain text of one cell, as every text format writes it.
void append_cell(std::string& out, const ColumnStore& st, uint32_t row, size_t col) {
    if (st.is_null(row, col)) return;
    switch (st.kind(col)) {
        case ColumnKind::Text: {
            auto t = st.get_text(row, col);
            out.append(t.data(), t.size());
            return;
        }
        case ColumnKind::Integer: {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, st.get_int(row, col));
            out.append(buf, r.ptr);
            return;
        }
        case ColumnKind::Real: {
            double v = st.get_real(row, col);
            if (v == static_cast<double>(static_cast<int64_t>(v)) && v > -9e15 && v < 9e15) {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
                out.append(buf, r.ptr);
            } else {
                out += number_to_text(v);
            }
            return;
        }
        case ColumnKind::Date: {
            DateTime d = unpack_date(st.get_int(row, col));
            std::string iso = d.to_iso();
            if (d.hour == 0 && d.minute == 0 && d.second == 0) iso.resize(10);
            out += iso;
            return;
        }
    }
}

std::string cell_text(const ColumnStore& st, uint32_t row, size_t col) {
    std::string s;
    append_cell(s, st, row, col);
    return s;
}

// Buffered file output that remembers a failed write.
class OutFile {
  public:
    explicit OutFile(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {}
    ~OutFile() {
        if (f_) std::fclose(f_);
    }
    bool ok() const { return f_ && !failed_; }
    void write(const std::string& s) {
        if (f_ && !s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) failed_ = true;
    }
    bool close() {
        if (!f_) return false;
        bool good = !failed_ && std::fclose(f_) == 0;
        f_ = nullptr;
        return good;
    }

  private:
    std::FILE* f_;
    bool failed_ = false;
};

void csv_field(std::string& out, std::string_view v, char sep) {
    bool quote = v.find_first_of(std::string{sep, '"', '\r', '\n'}) != std::string_view::npos;
    if (!quote) {
        out.append(v.data(), v.size());
        return;
    }
    out += '"';
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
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

SaveResult write_delimited(const Report& r, const std::string& path, bool headings, char sep,
                           std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = std::strerror(errno);
        return SaveResult::FileError;
    }
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    const size_t n = d.columns.size();
    std::string head;
    if (headings) {
        for (size_t c = 0; c < n; ++c) {
            if (c) head += sep;
            if (sep == ',')
                csv_field(head, heading(r, c), sep);
            else
                head += heading(r, c);
        }
        head += sep == ',' ? "\r\n" : "\n";
    }
    std::string cell;
    bool ok = write_rows(
        f, r, headings, head,
        [&](std::string& out, uint32_t idx) {
            for (size_t c = 0; c < n; ++c) {
                if (c) out += sep;
                if (sep == ',') {
                    cell.clear();
                    append_cell(cell, st, idx, c);
                    csv_field(out, cell, sep);
                } else {
                    size_t from = out.size();
                    append_cell(out, st, idx, c);
                    // Tabs and line breaks inside a value would shift the columns.
                    for (size_t k = from; k < out.size(); ++k)
                        if (out[k] == '\t' || out[k] == '\n' || out[k] == '\r') out[k] = ' ';
                }
            }
            out += sep == ',' ? "\r\n" : "\n";
        },
        "");
    if (!ok) {
        if (detail) *detail = "The file could not be written.";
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
        if (detail) *detail = std::strerror(errno);
        return SaveResult::FileError;
    }
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    std::string head = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" +
                       xml_escape(d.print.document_name) +
                       "</title></head>\n<body>\n<table border=\"1\">\n";
    if (headings) {
        head += "<tr>";
        for (size_t c = 0; c < d.columns.size(); ++c)
            head += "<th>" + xml_escape(heading(r, c)) + "</th>";
        head += "</tr>\n";
    }
    bool ok = write_rows(
        f, r, headings, head,
        [&](std::string& out, uint32_t idx) {
            out += "<tr>";
            for (size_t c = 0; c < d.columns.size(); ++c) {
                out += "<td>";
                out += xml_escape(cell_text(st, idx, c));
                out += "</td>";
            }
            out += "</tr>\n";
        },
        "</table>\n</body>\n</html>\n");
    if (!ok) {
        if (detail) *detail = "The file could not be written.";
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

// ---------------------------------------------------------------------------
// Zip (for xlsx): stored entries deflated with zlib, written in one pass.

class ZipWriter {
  public:
    void add(const std::string& name, const std::string& data) {
        Entry e;
        e.name = name;
        e.crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(0));
        e.crc = crc32_z(e.crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
        e.size = data.size();
        e.data = deflate_raw(data);
        entries_.push_back(std::move(e));
    }
    std::string finish() const {
        std::string out, central;
        for (const Entry& e : entries_) {
            uint32_t offset = static_cast<uint32_t>(out.size());
            std::string local;
            u32(local, 0x04034b50);
            u16(local, 20);
            u16(local, 0);
            u16(local, 8);     // deflate
            u16(local, 0);     // time
            u16(local, 0x21);  // 1980-01-01
            u32(local, e.crc);
            u32(local, static_cast<uint32_t>(e.data.size()));
            u32(local, static_cast<uint32_t>(e.size));
            u16(local, static_cast<uint16_t>(e.name.size()));
            u16(local, 0);
            out += local + e.name + e.data;
            u32(central, 0x02014b50);
            u16(central, 20);
            u16(central, 20);
            u16(central, 0);
            u16(central, 8);
            u16(central, 0);
            u16(central, 0x21);
            u32(central, e.crc);
            u32(central, static_cast<uint32_t>(e.data.size()));
            u32(central, static_cast<uint32_t>(e.size));
            u16(central, static_cast<uint16_t>(e.name.size()));
            u16(central, 0);
            u16(central, 0);
            u16(central, 0);
            u16(central, 0);
            u32(central, 0);
            u32(central, offset);
            central += e.name;
        }
        uint32_t cd_offset = static_cast<uint32_t>(out.size());
        out += central;
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        u16(out, static_cast<uint16_t>(entries_.size()));
        u16(out, static_cast<uint16_t>(entries_.size()));
        u32(out, static_cast<uint32_t>(central.size()));
        u32(out, cd_offset);
        u16(out, 0);
        return out;
    }
    bool too_large() const {
        uint64_t total = 0;
        for (const Entry& e : entries_) total += e.data.size() + e.name.size() + 100;
        return total >= 0xFFFFFFFFull;  // beyond what a zip without zip64 records can address
    }

  private:
    struct Entry {
        std::string name, data;
        uLong crc = 0;
        size_t size = 0;
    };
    static void u16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    }
    static void u32(std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    }
    static std::string deflate_raw(const std::string& in) {
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out;
        out.resize(deflateBound(&z, in.size()) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    std::vector<Entry> entries_;
};

std::string column_letters(size_t c) {  // 0 -> A, 26 -> AA
    std::string s;
    ++c;
    while (c > 0) {
        s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return s;
}

SaveResult write_xlsx(const Report& r, const std::string& path, bool headings,
                      std::string* detail) {
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    const size_t n = d.columns.size();
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    size_t xrow = 0;
    auto text_cell = [&](std::string& out, size_t c, std::string_view v) {
        out += "<c r=\"" + column_letters(c) + std::to_string(xrow) +
               "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        out += xml_escape(v);
        out += "</t></is></c>";
    };
    if (headings) {
        ++xrow;
        sheet += "<row r=\"1\">";
        for (size_t c = 0; c < n; ++c) text_cell(sheet, c, heading(r, c));
        sheet += "</row>";
    }
    for (uint32_t idx : Access::primary_rows(r)) {
        ++xrow;
        sheet += "<row r=\"" + std::to_string(xrow) + "\">";
        for (size_t c = 0; c < n; ++c) {
            if (st.is_null(idx, c)) continue;
            ColumnKind k = st.kind(c);
            if (k == ColumnKind::Integer || k == ColumnKind::Real) {
                sheet += "<c r=\"" + column_letters(c) + std::to_string(xrow) + "\"><v>";
                append_cell(sheet, st, idx, c);
                sheet += "</v></c>";
            } else {
                text_cell(sheet, c, cell_text(st, idx, c));
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";

    ZipWriter zip;
    zip.add(
        "[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>");
    zip.add("_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>");
    zip.add("xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add("xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>"
            "</Relationships>");
    zip.add("xl/styles.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
            "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
            "<borders count=\"1\"><border/></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
            "xfId=\"0\"/></cellXfs>"
            "</styleSheet>");
    zip.add("xl/worksheets/sheet1.xml", sheet);
    sheet.clear();
    sheet.shrink_to_fit();
    if (zip.too_large()) {
        if (detail) *detail = "The report is too large for one workbook.";
        return SaveResult::WriteError;
    }
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = std::strerror(errno);
        return SaveResult::FileError;
    }
    f.write(zip.finish());
    if (!f.close()) {
        if (detail) *detail = "The file could not be written.";
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

SaveResult write_pdf(const Report& r, const std::string& path, std::string* detail) {
    {
        // QPdfWriter does not say when it cannot open its file; check first.
        OutFile probe(path);
        if (!probe.ok()) {
            if (detail) *detail = std::strerror(errno);
            return SaveResult::FileError;
        }
    }
    PageLayout layout = PageLayout::compute(r);
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(layout.paper(), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromStdString(r.definition().print.document_name));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (detail) *detail = "The PDF file could not be started.";
        return SaveResult::FileError;
    }
    for (int p = 0; p < layout.page_count(); ++p) {
        if (p > 0) writer.newPage();
        render_page(painter, r, layout, p);
    }
    if (!painter.end()) {
        if (detail) *detail = "The PDF file could not be written.";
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
        if (detail) *detail = std::strerror(errno);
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
        if (detail) *detail = "The file could not be written.";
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
    const auto& d = report.definition();
    const ColumnStore& st = report.store();
    std::string out, cell;
    const size_t n = d.columns.size();
    if (headings) {
        for (size_t c = 0; c < n; ++c) {
            if (c) out += sep;
            csv_field(out, heading(report, c), sep);
        }
        out += "\r\n";
    }
    for (uint32_t idx : Access::primary_rows(report)) {
        for (size_t c = 0; c < n; ++c) {
            if (c) out += sep;
            cell.clear();
            append_cell(cell, st, idx, c);
            csv_field(out, cell, sep);
        }
        out += "\r\n";
    }
    return out;
}

namespace {

SaveResult write_as(const Report& report, const std::string& path, SaveAsType type, bool headings,
                    std::string* detail) {
    if (!report.has_definition()) {
        if (detail) *detail = "The report has no definition.";
        return SaveResult::NoReport;
    }
    switch (type) {
        case SaveAsType::CSV:
            return write_delimited(report, path, headings, ',', detail);
        case SaveAsType::Text:
            return write_delimited(report, path, headings, '\t', detail);
        case SaveAsType::HTML:
            return write_html(report, path, headings, detail);
        case SaveAsType::Excel:
            return write_xlsx(report, path, headings, detail);
        case SaveAsType::PDF:
            return write_pdf(report, path, detail);
        case SaveAsType::ReportFile:
            return write_report_file(report, path, detail);
    }
    return SaveResult::WriteError;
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
