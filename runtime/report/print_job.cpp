/*
 * Draws text lines and whole reports onto one paged device through a single QPainter, which stays
 * active from PrintOpen to PrintClose. The cursor next_y and the flag page_used link the calls:
 * both print methods read them to choose where to start and when to ask for a new page, and leave
 * them set for the next call. Until PrintOpen succeeds, and again after PrintClose, the print
 * methods return -1.
 */
#include "runtime/report/print_job.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "runtime/report/layout.h"
#include "runtime/report/report.h"

namespace rt::report {

struct PrintJob::State {
    QPagedPaintDevice* device = nullptr;
    QPainter painter;
    QFont font{"Arial", 10};
    double next_y = 0;       // thousandths of an inch from the printable top
    bool page_used = false;  // something was printed on the current page
};

PrintJob::PrintJob() = default;

PrintJob::~PrintJob() {
    if (is_open()) PrintClose();
}

bool PrintJob::is_open() const {
    return s_ && s_->painter.isActive();
}

int PrintJob::PrintOpen(QPagedPaintDevice* device, const std::string& document_name) {
    if (!device || is_open()) return -1;
    s_ = std::make_unique<State>();
    s_->device = device;
    if (auto* pdf = dynamic_cast<QPdfWriter*>(device)) {
        if (!document_name.empty()) pdf->setTitle(QString::fromStdString(document_name));
    }
    if (!s_->painter.begin(device)) {
        s_.reset();
        return -1;
    }
    return 1;
}

void PrintJob::set_font(const QFont& font) {
    if (s_) s_->font = font;
}

int PrintJob::PrintText(const std::string& text, int x, int y) {
    if (!is_open()) return -1;
    QPainter& p = s_->painter;
    const double dpi_x = s_->device->logicalDpiX(), dpi_y = s_->device->logicalDpiY();
    p.setFont(s_->font);
    QFontMetricsF fm(s_->font, s_->device);
    const double line_milli = fm.height() / dpi_y * 1000.0;
    double top = y >= 0 ? y : s_->next_y;
    const double page_milli = s_->device->height() / dpi_y * 1000.0;
    // A line that would cross the bottom moves to a new page, but only from a used page, so a line
    // taller than the paper is drawn where it is instead of leaving a blank page before it. An
    // explicit y is kept on the new page.
    if (top + line_milli > page_milli && s_->page_used) {
        s_->device->newPage();
        top = y >= 0 ? y : 0;
    }
    p.setPen(Qt::black);
    p.drawText(QPointF(x / 1000.0 * dpi_x, top / 1000.0 * dpi_y + fm.ascent()),
               QString::fromStdString(text));
    s_->next_y = top + line_milli;
    s_->page_used = true;
    return 1;
}

int PrintJob::PrintDataWindow(const Report& report) {
    if (!is_open() || !report.has_definition()) return -1;
    // The report goes on below the lines printed so far, or on a new page
    // when its header and first row no longer fit there.
    const Definition& d = report.definition();
    const double unit_in = inches_per_unit_y(d.units);
    double offset = 0;
    if (s_->page_used) {
        // Turns the cursor into report units below the top margin: with a unit of 0.001 inch,
        // next_y 1500 and margin_top 500 give 1000. Lines that end inside the margin give 0.
        offset = std::max(0.0, s_->next_y / 1000.0 / unit_in - d.print.margin_top);
        if (!PageLayout::first_page_fits(report, offset)) {
            s_->device->newPage();
            offset = 0;
        }
    }
    PageLayout layout = PageLayout::compute(report, offset);
    for (int page = 0; page < layout.page_count(); ++page) {
        if (page > 0) s_->device->newPage();
        // Filling the paper is off because it would cover the text lines already on the page.
        render_page(s_->painter, report, layout, page, RenderOptions{false});
    }
    s_->page_used = true;
    s_->next_y = (d.print.margin_top + layout.end_y()) * unit_in * 1000.0;
    return 1;
}

int PrintJob::PrintClose() {
    if (!is_open()) return -1;
    bool ok = s_->painter.end();
    s_.reset();
    return ok ? 1 : -1;
}

}  // namespace rt::report
