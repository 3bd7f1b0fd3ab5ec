#include "runtime/report/writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/base/text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/writers_support.h"
#include "runtime/report/report.h"

// Save As: the format is written into a part file of its own beside the
// target and moved over it when complete. The formats live in their own
// files (see detail/writers_support.h).

namespace rt::report {

namespace {

using Access = detail::ReportAccess;
using detail::error_text;
using detail::write_delimited;
using detail::write_html;
using detail::write_pdf;
using detail::write_report_file;
using detail::write_xlsx;

// Save As writes into a folder of its own made beside the target (named at
// random, open to this user alone), so no planted file or link can catch
// the writing, and then moves the finished file over the target in one step:
// a failed save leaves the older file as it was. A file saved again keeps
// the older file's owner and permissions.
class PartFile {
  public:
    explicit PartFile(const std::string& target) : target_(target) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A link chosen as the target is saved through, as editors do.
        if (fs::is_symlink(fs::path(target_), ec)) {
            fs::path real = fs::canonical(fs::path(target_), ec);
            if (!ec) target_ = real.string();
        }
    }
    ~PartFile() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Makes the folder; false with the reason.
    bool make(std::string& why) {
        namespace fs = std::filesystem;
        fs::path t(target_);
        std::error_code ec;
        if (target_.empty() || fs::is_directory(t, ec)) {
            why = error_text(target_.empty() ? ENOENT : EISDIR);
            return false;
        }
        // An existing file that may not be written stays as it is.
        if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
            why = error_text(errno);
            return false;
        }
        fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
        std::string tmpl = (folder / ("." + t.filename().string() + ".telvane-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) {
            why = error_text(errno);
            return false;
        }
        dir_ = tmpl;
        path_ = dir_ + "/part";
        return true;
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }

    // Puts the written file on disk and moves it over the target.
    bool commit(std::string& why) {
        int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = error_text(errno);
            return false;
        }
        struct stat old {};
        if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            // The owner only where this user may give it; the mode always.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
            ::fchmod(fd, old.st_mode & 07777);
        }
        int synced = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (synced != 0) {
            why = error_text(err);
            return false;
        }
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            why = error_text(errno);
            return false;
        }
        return true;
    }

  private:
    std::string target_, dir_, path_;
};

SaveResult write_format(const Report& report, const std::string& path, const std::string& tmpdir,
                        SaveAsType type, bool headings, std::string* detail) {
    switch (type) {
        case SaveAsType::CSV:
            return write_delimited(report, path, headings, ',', detail);
        case SaveAsType::Text:
            return write_delimited(report, path, headings, '\t', detail);
        case SaveAsType::HTML:
            return write_html(report, path, headings, detail);
        case SaveAsType::Excel:
            return write_xlsx(report, path, tmpdir, headings, detail);
        case SaveAsType::PDF:
            return write_pdf(report, path, detail);
        case SaveAsType::ReportFile:
            return write_report_file(report, path, detail);
    }
    return SaveResult::WriteError;
}

SaveResult write_as(const Report& report, const std::string& path, SaveAsType type, bool headings,
                    std::string* detail) {
    if (!report.has_definition()) {
        *detail = "the report has no definition";
        return SaveResult::NoReport;
    }
    PartFile part(path);
    if (!part.make(*detail)) return SaveResult::FileError;
    SaveResult result = write_format(report, part.path(), part.dir(), type, headings, detail);
    if (result == SaveResult::Success && !part.commit(*detail)) result = SaveResult::WriteError;
    return result;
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
