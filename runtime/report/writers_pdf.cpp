// PDF: every page through the page renderer, as the report prints.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <string>

#include "runtime/report/detail/writers_support.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"

namespace rt::report::detail {

SaveResult write_pdf(const Report& r, const std::string& path, std::string* detail) {
    // O_EXCL makes the call fail when the path already exists, and O_NOFOLLOW when it is a
    // symbolic link, so the writer starts only on a file it has just created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // errno counts only when open itself failed; a refusal by QFile is reported as EIO, and
        // the descriptor is then closed here.
        if (detail) *detail = error_text(fd < 0 ? errno : EIO);
        if (fd >= 0) ::close(fd);
        return SaveResult::FileError;
    }
    PageLayout layout = PageLayout::compute(r);
    bool painted = false;
    {
        // The painter and the writer must be gone before the file is flushed and checked below,
        // hence the inner block.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(layout.paper(), QPageSize::Inch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(r.definition().print.document_name));
        QPainter painter;
        if (painter.begin(&writer)) {
            for (int p = 0; p < layout.page_count(); ++p) {
                // The writer begins with a page of its own, so three pages need two calls.
                if (p > 0) writer.newPage();
                render_page(painter, r, layout, p);
            }
            painted = painter.end();
        }
    }
    // The PDF writer does not report a failed write itself: the file does.
    bool written = file.flush() && file.error() == QFileDevice::NoError;
    // The text is fetched before close, which can reset the error state.
    std::string why = file.errorString().toStdString();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        if (detail) *detail = why.empty() ? file.errorString().toStdString() : why;
        return SaveResult::WriteError;
    }
    if (!painted) {
        if (detail) *detail = "the PDF could not be drawn";
        return SaveResult::WriteError;
    }
    return SaveResult::Success;
}

}  // namespace rt::report::detail
