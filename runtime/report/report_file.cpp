/*
 * Saves a report to one file and reads it back. The writer puts out a header, the definition text
 * and then the rows, primary buffer first and filtered buffer after it, gathering output in one
 * string that it flushes as it grows. The loader reads the whole file into memory and walks it
 * with a cursor that throws on the first mismatch. Writer and reader mirror each other token by
 * token, so a change to the format has to be made in both. A report receives loaded data only
 * after the end mark has been checked.
 */
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/writers_support.h"
#include "runtime/report/report.h"

namespace rt::report::detail {

namespace {

using Access = ReportAccess;

// Report file: "telvane-report-file 1", the definition, then every row.
//   definition <bytes>\n<definition text>\n
//   rows <shown> <filtered> <columns>\n
//   one line per row, one token per cell: N | I<int> | R<real> | D<packed date> | T<bytes>:<text>
//   end\n

constexpr const char* kFileMagic = "telvane-report-file";
constexpr int kFileVersion = 1;

// Appends one cell as a tag and its value, without a separator; the caller adds the spaces and
// newlines. The tag follows the column's kind, which FileReader::cell checks again on reading.
void write_file_cell(std::string& out, const ColumnStore& st, uint32_t row, size_t col) {
    if (st.is_null(row, col)) {
        out += 'N';
        return;
    }
    // 40 bytes are enough for every number here: an int64_t takes at most 20 characters, and %.17g
    // at most 24 plus the terminating zero. That is why the to_chars results are used without
    // testing ec.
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
            // The byte count lets a text hold spaces, newlines or colons without escaping. The
            // five bytes "a b:c" become T5:a b:c, and the reader takes five bytes after the first
            // colon whatever they are.
            out += 'T';
            out += std::to_string(t.size());
            out += ':';
            out.append(t.data(), t.size());
            return;
        }
    }
}

}  // namespace

// Returns FileError when the file cannot be opened and WriteError when closing it reports failure.
// `detail` may be null; it is set only on failure.
SaveResult write_report_file(const Report& r, const std::string& path, std::string* detail) {
    OutFile f(path);
    if (!f.ok()) {
        if (detail) *detail = f.error();
        return SaveResult::FileError;
    }
    std::string def = r.syntax();
    const ColumnStore* st_ptr = &r.store();
    size_t n = r.definition().columns.size();
    std::vector<uint32_t> source_rows;
    // Pointers let the crosstab branch below swap in other row lists without copying the usual
    // ones. `none` and `source_rows` are declared out here because the pointers are still used
    // after that branch ends.
    const std::vector<uint32_t>* shown = &Access::primary_rows(r);
    const std::vector<uint32_t>* filtered = &Access::filtered_rows(r);
    const std::vector<uint32_t> none;
    if (r.crosstab_built()) {
        // A crosstab keeps its design and source rows, and is built again
        // from them when read back: its texts, sort and filter included.
        const Definition design = r.crosstab_design();
        def = write_definition(design);
        st_ptr = r.crosstab_source_rows();
        // The column count must come from the same design as `def` and the store, since the loader
        // rejects a file whose count differs from its definition.
        n = design.columns.size();
        source_rows.resize(st_ptr->row_count());
        // Lists every source row in storage order, so all of them are written as shown and none as
        // filtered.
        for (uint32_t i = 0; i < source_rows.size(); ++i) source_rows[i] = i;
        shown = &source_rows;
        filtered = &none;
    }
    const ColumnStore& st = *st_ptr;
    std::string buf = std::string(kFileMagic) + " " + std::to_string(kFileVersion) + "\n";
    // The size counts only the definition's own bytes, not the newline added after it, so the
    // definition may span several lines.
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
            // Flushing after a row once the buffer passes 1 MiB (1,048,576 bytes) keeps memory use
            // from growing with the number of rows.
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.clear();
            }
        }
    };
    // The order matters: no row says which buffer it belongs to. After "rows 3 2 4" the first
    // three lines are primary rows and the next two filtered ones.
    rows(*shown);
    rows(*filtered);
    buf += "end\n";
    f.write(buf);
    if (!f.close()) {
        if (detail) *detail = f.error();
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

namespace {

// `what` is a phrase without capital or full stop, because load_report_file sets it into a
// sentence. The type does not derive from std::exception and so needs its own handler.
struct FileError {
    std::string what;
};

class FileReader {
  public:
    explicit FileReader(std::string data) : s_(std::move(data)) {}
    // Reads up to the next space or newline and leaves that separator unread, so callers follow
    // with expect(). An empty word is an error, which also rejects doubled spaces.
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
    // The whole word must be an unsigned decimal number: "12x", "-1" and values beyond 64 bits all
    // throw.
    uint64_t number() {
        std::string w = word();
        uint64_t v = 0;
        auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size())
            throw FileError{"a number was expected (at byte " + std::to_string(p_) + ")"};
        return v;
    }
    std::string bytes(uint64_t n) {
        // Comparing with the bytes left, rather than adding n to p_, cannot overflow even for a
        // huge length read from the file.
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
            // A null fits any column kind and stores nothing, leaving the cell as append_row made
            // it.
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
                // A word that strtod cannot read at all leaves `end` at its start, so this one
                // test catches both junk and trailing characters.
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
                // At least one digit is certain here, but a length too large for stoull throws
                // std::out_of_range, which load_report_file catches as a std::exception.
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
    // Never passes s_.size(), which the subtraction in bytes() relies on.
    size_t p_ = 0;
};

}  // namespace

}  // namespace rt::report::detail

namespace rt::report {

using detail::FileError;
using detail::FileReader;
using detail::kFileMagic;
using detail::kFileVersion;
using Access = detail::ReportAccess;

// Parses into local objects and hands them to the report in one step at the end, so a failed load
// only records a status and sets `error`.
bool load_report_file(const std::string& path, Report& report, std::string& error) {
    // Binary mode matters because the lengths in the file count bytes, and newline translation
    // would shift them.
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
        // The file does not store column kinds; they are derived from the definition, and each
        // cell's tag is checked against them.
        ColumnStore st(kinds);
        std::vector<uint32_t> primary, rest;
        // Rows get new storage indexes in file order, so the order they were shown in when saved
        // becomes their storage order.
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

}  // namespace rt::report
