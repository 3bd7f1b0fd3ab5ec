#pragma once
// Where one print job goes: the PDF file set with rt::set_print_file, else
// the printer set up with PrintSetup, else (a system without printers) a PDF
// file in the user's documents folder, named after the document.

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
    // False when no target can be opened.
    bool open(const std::string& document_name);
    QPagedPaintDevice* device() const;
    // The PDF path or the printer's name.
    const std::string& target() const { return target_; }
    // Call after the job closed: the runtime is told what was printed where.
    void finish();

  private:
    std::unique_ptr<QPdfWriter> pdf_;
    QPrinter* printer_ = nullptr;
    std::string target_;
};

// The PDF file a job goes to on a system without printers.
std::string fallback_print_path(const std::string& document_name);

}  // namespace rt
