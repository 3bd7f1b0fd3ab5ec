#pragma once
// What the save-as writers share: clean UTF-8, the system's reason for an
// error, a file of the writer's own, the heading of a column, and the entry
// of each format. Each format is written in a file of its own
// (writers_delimited.cpp, writers_html.cpp, writers_xlsx.cpp,
// writers_pdf.cpp, report_file.cpp); writers.cpp chooses one and moves the
// finished file into place.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/report/writers.h"

namespace rt::report {

class Report;

namespace detail {

// `s` appended as valid UTF-8: a byte that does not begin a well-formed
// sequence (overlong forms, surrogates and code points past U+10FFFF
// included) becomes U+FFFD, and NUL bytes are dropped, since spreadsheets and
// text tools cut a value at them.
void append_clean(std::string& out, std::string_view s);
std::string clean(std::string_view s);

// The system's words for an errno ("No space left on device").
std::string error_text(int err);

// Buffered output to a file this writer creates itself (never one that is
// there already, never through a link), remembering why a write failed.
class OutFile {
  public:
    explicit OutFile(const std::string& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 || !(f_ = ::fdopen(fd, "wb"))) {
            err_ = errno;
            if (fd >= 0) ::close(fd);
        }
    }
    ~OutFile() {
        if (f_) std::fclose(f_);
    }
    bool ok() const { return f_ && !err_; }
    void write(std::string_view s) {
        if (f_ && !err_ && !s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size())
            err_ = errno ? errno : EIO;
    }
    // Flushes and closes; false when anything failed.
    bool close() {
        if (!f_) return false;
        if (!err_ && std::fflush(f_) != 0) err_ = errno ? errno : EIO;
        if (std::fclose(f_) != 0 && !err_) err_ = errno ? errno : EIO;
        f_ = nullptr;
        return !err_;
    }
    // Why opening or writing failed ("No space left on device").
    std::string error() const { return error_text(err_ ? err_ : EIO); }

  private:
    std::FILE* f_ = nullptr;
    int err_ = 0;
};

// The heading of column c: its name, or for a crosstab the text shown over it
// (the row label, the column value, "Grand Total ").
std::string heading(const Report& r, size_t c);

// The formats. `path` is the part file to create; `detail` receives the
// reason for a failure.
SaveResult write_delimited(const Report& r, const std::string& path, bool headings, char sep,
                           std::string* detail);
SaveResult write_html(const Report& r, const std::string& path, bool headings, std::string* detail);
SaveResult write_xlsx(const Report& r, const std::string& path, const std::string& tmpdir,
                      bool headings, std::string* detail);
SaveResult write_pdf(const Report& r, const std::string& path, std::string* detail);
SaveResult write_report_file(const Report& r, const std::string& path, std::string* detail);

}  // namespace detail

}  // namespace rt::report
