#pragma once
// The scripts' print job: PrintOpen starts a job on the current print target
// (the PDF file of rt::set_print_file when set, else the printer set up with
// PrintSetup), PrintText prints a line at a horizontal position in
// thousandths of an inch, PrintDataWindow prints a report control's report
// into the job, PrintClose ends it and sends it to the target. Jobs are
// numbered from 1; a number that names no open job gives -1.

#include <string>

namespace rt {

class DataWindow;

// The job number, or -1 when the target cannot be opened.
long PrintOpen(const std::string& document_name = {});
// x and y in thousandths of an inch from the printable area's corner; y -1:
// the next line. 1 or -1.
int PrintText(long job, const std::string& text, int x, int y = -1);
// The platform's form: Print(job, x, text) prints one line at x.
int Print(long job, int x, const std::string& text);
int PrintDataWindow(long job, DataWindow& dw);
int PrintClose(long job);
// Ends the job without printing; 1 or -1.
int PrintCancel(long job);

}  // namespace rt
