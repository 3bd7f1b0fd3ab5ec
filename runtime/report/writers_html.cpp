// HTML: one table, every cell escaped.

#include <string>

#include "runtime/report/detail/cell_text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/writers_support.h"
#include "runtime/report/report.h"

namespace rt::report::detail {

namespace {

using Access = ReportAccess;

// Writes the rows in chunks so a million rows never sit in one string.
template <class RowFn>
bool write_rows(OutFile& f, const Report& r, bool headings, const std::string& head, RowFn row_fn,
                const std::string& tail) {
    std::string buf = head;
    const auto& rows = Access::primary_rows(r);
    // The buffer is flushed once it passes 1,048,576 - 4096 = 1,044,480 bytes, so a row of up to 4
    // KB still fits the reserved room. A longer row makes the string grow but is written whole.
    buf.reserve(1 << 20);
    (void)headings;
    for (uint32_t idx : rows) {
        row_fn(buf, idx);
        if (buf.size() > (1 << 20) - 4096) {
            f.write(buf);
            buf.clear();
        }
    }
    // The tail joins whatever is left in the buffer, so a report without rows still comes out as a
    // complete page of head and tail.
    buf += tail;
    f.write(buf);
    // The result of closing decides the whole save: on false, write_html takes the reason from
    // f.error().
    return f.close();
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
            // The cast to unsigned matters: where char is signed, a UTF-8 byte such as 0xC3 would
            // otherwise count as negative, fall below 0x20 and become a blank.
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

}  // namespace

SaveResult write_html(const Report& r, const std::string& path, bool headings,
                      std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = f.error();
        return SaveResult::FileError;
    }
    const auto& d = r.definition();
    const ColumnStore& st = r.store();
    // Each text is cleaned before it is escaped, so the page is valid UTF-8 as its meta tag
    // declares, and a name such as a<b appears as a&lt;b.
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

}  // namespace rt::report::detail
