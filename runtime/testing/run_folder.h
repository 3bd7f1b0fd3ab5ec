#pragma once
// A folder of one run's own under the temporary folder (PREFIX.XXXXXX), so
// that runs of several users, or of the same user twice, side by side never
// meet there. Entered, it becomes the temporary folder of the process:
// everything that asks for one (std::filesystem, Qt, mkdtemp, the programs
// started from here) lands in it. Removed when the run passed; kept, with its
// name printed, when it did not.

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace rt::testing {

class RunFolder {
  public:
    explicit RunFolder(const std::string& prefix) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / (prefix + ".XXXXXX")).string();
        if (::mkdtemp(tmpl.data()))
            path_ = tmpl;
        else
            std::cerr << "cannot make a folder for the run under " << base.string() << "\n";
    }
    ~RunFolder() { finish(passed_); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    void enter() const {
        if (made()) ::setenv("TMPDIR", path_.c_str(), 1);
    }
    // Whether the run passed so far; a folder not finished by hand goes at
    // the end only when this holds.
    void set_passed(bool passed) { passed_ = passed; }
    void finish(bool passed) {
        if (path_.empty()) return;
        std::error_code ec;
        if (passed)
            std::filesystem::remove_all(path_, ec);
        else
            std::cerr << "the files of this run are kept in " << path_ << "\n";
        path_.clear();
    }

  private:
    std::string path_;
    bool passed_ = true;
};

}  // namespace rt::testing
