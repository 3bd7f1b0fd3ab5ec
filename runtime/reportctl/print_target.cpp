#include "runtime/reportctl/print_target.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/print.h"

namespace rt {

PrintTarget::PrintTarget() = default;
PrintTarget::~PrintTarget() = default;

std::string fallback_print_path(const std::string& document_name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString name = QString::fromStdString(document_name.empty() ? "report" : document_name);
    // A document name is the script's text, not a path: keep it to one file name.
    name.replace(QRegularExpression(R"([/\\:*?"<>|])"), "_");
    return QDir(dir).filePath(name + ".pdf").toStdString();
}

namespace {

// The printer chosen in the setup, else the system's default one; false
// when there is none (no print system, or no printer set up in it).
bool use_printer(QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::NativeFormat) return false;
    if (printer.printerName().isEmpty()) {
        const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
        if (fallback.isNull()) return false;
        printer.setPrinterName(fallback.printerName());
    }
    return printer.isValid();
}

}  // namespace

bool PrintTarget::open(const std::string& document_name) {
    std::string path = print_file();
    if (path.empty()) {
        QPrinter& printer = shared_printer();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            // The user chose "print to file" in the printer setup: every job
            // goes to that one file.
            target_ = printer.outputFileName().toStdString();
            if (!confirm_replace("Print", target_)) return false;
            printer_ = &printer;
            return true;
        }
        if (use_printer(printer)) {
            printer_ = &printer;
            target_ = printer.printerName().toStdString();
            on_printer_ = true;
            return true;
        }
        path = fallback_print_path(document_name);
        if (!confirm_replace("Print", path)) return false;
    }
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    pdf_->setTitle(QString::fromStdString(document_name));
    target_ = path;
    return true;
}

std::string PrintTarget::where() const {
    return (on_printer_ ? "Sent to the printer " : "Printed to ") + target_;
}

QPagedPaintDevice* PrintTarget::device() const {
    if (pdf_) return pdf_.get();
    return printer_;
}

void PrintTarget::finish() {
    pdf_.reset();  // flushes the file before anyone reads it
    printed(target_);
}

}  // namespace rt
