/*
 * Chooses the device a print job is painted on and reports the finished job to the runtime.
 * Opening tries the preset file first, then the shared printer, then a generated path, and stores
 * either an owned PDF writer or a borrowed printer. The painter then works on whichever was
 * stored, and finishing closes the PDF and announces the target's name.
 */
#include "runtime/ui/reportctl/print_target.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "runtime/ui/print.h"

namespace rt {

PrintTarget::PrintTarget() = default;
PrintTarget::~PrintTarget() = default;

// An empty name gives "report.pdf"; "Q1/Q2: all" gives "Q1_Q2_ all.pdf". The temp folder stands in
// when the system reports no documents folder.
std::string fallback_print_path(const std::string& document_name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString name = QString::fromStdString(document_name.empty() ? "report" : document_name);
    // A document name is the script's text, not a path: keep it to one file name.
    name.replace(QRegularExpression(R"([/\\:*?"<>|])"), "_");
    return QDir(dir).filePath(name + ".pdf").toStdString();
}

bool PrintTarget::open(const std::string& document_name) {
    std::string path = print_file();
    QPrinter& printer = shared_printer();
    if (path.empty()) {
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            // The user chose "print to file" in the printer setup.
            printer_ = &printer;
            target_ = printer.outputFileName().toStdString();
            return true;
        }
        if (!QPrinterInfo::availablePrinters().isEmpty() && printer.isValid()) {
            printer_ = &printer;
            target_ = printer.printerName().toStdString();
            return true;
        }
        path = fallback_print_path(document_name);
    }
    // The PDF writer does not create missing folders, so the path's folder has to exist first.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    pdf_->setTitle(QString::fromStdString(document_name));
    target_ = path;
    return true;
}

// Null until open() has run. The caller never owns the result: the writer belongs to this object,
// the printer is the shared one.
QPagedPaintDevice* PrintTarget::device() const {
    if (pdf_) return pdf_.get();
    return printer_;
}

void PrintTarget::finish() {
    pdf_.reset();  // flushes the file before anyone reads it
    printed(target_);
}

}  // namespace rt
