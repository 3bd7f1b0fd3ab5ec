#pragma once
// Where one print job goes: the PDF file set with rt::set_print_file, else
// the file or printer chosen in PrintSetup, else the system's default
// printer, else (a system without printers) a PDF file in the user's
// documents folder, named after the document. A file the user would lose is
// replaced only after asking.

#include <memory>
#include <string>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace rt {

class PrintTarget {
  public:
    PrintTarget();
    ~PrintTarget();
    // False when no target can be opened, or the user would not have an
    // existing file replaced.
    bool open(const std::string& document_name);
    QPagedPaintDevice* device() const;
    // The PDF path or the printer's name.
    const std::string& target() const { return target_; }
    // What a window's status line says of the finished job.
    std::string where() const;
    // Call after the job closed: the runtime is told what was printed where.
    void finish();

  private:
    std::unique_ptr<QPdfWriter> pdf_;
    QPrinter* printer_ = nullptr;
    std::string target_;
    bool on_printer_ = false;
};

// The PDF file a job goes to on a system without printers.
std::string fallback_print_path(const std::string& document_name);

}  // namespace rt
