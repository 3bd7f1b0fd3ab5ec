#pragma once
// A print job on a paged device: open it, print lines of text at positions
// given in thousandths of an inch, print reports into it, close it. The
// device is a QPagedPaintDevice: a QPrinter for paper, a QPdfWriter in tests.
//
// Text lines go down the page. A report printed into the job starts below the
// lines printed so far (on a new page when its header and first row do not
// fit there), and the lines after it continue below its last band.

#include <QFont>
#include <memory>
#include <string>

class QPagedPaintDevice;
class QPainter;

namespace rt::report {

class Report;

class PrintJob {
  public:
    PrintJob();
    ~PrintJob();

    // Starts the job on `device` (not owned; it must outlive the job). 1 or -1.
    int PrintOpen(QPagedPaintDevice* device, const std::string& document_name = {});
    bool is_open() const;
    // Prints one line at `x` thousandths of an inch from the left edge of the
    // printable area; `y` the same from its top, -1 for the next line. 1 or -1.
    int PrintText(const std::string& text, int x, int y = -1);
    void set_font(const QFont& font);
    // Prints every page of the report. 1 or -1 (no job, no report).
    int PrintDataWindow(const Report& report);
    // Ends the job; the device then holds the document. 1 or -1.
    int PrintClose();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace rt::report
