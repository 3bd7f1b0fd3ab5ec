#pragma once
// Where printing goes. The report control prints through Qt print support:
// to the printer the user set up, or to a PDF file when one is set here
// (tests and scenarios). It reports each finished job so the driver can
// show it in its transcript.

#include <functional>
#include <string>

class QPrinter;

namespace rt {

// The printer the user set up with PrintSetup; the report control prints on it.
QPrinter& shared_printer();

// From now on printing goes to this PDF file (empty: the printer).
void set_print_file(const std::string& pdf_path);
const std::string& print_file();

// The report control calls it after each print job with the target (the
// PDF path, or the printer's name).
void printed(const std::string& target);
void set_print_observer(std::function<void(const std::string&)> fn);

}  // namespace rt
