/*
 * Paints a report in a scroll area, either as rows on screen or as zoomed pages, and turns mouse
 * clicks into a row and column for the owning DataWindow. metrics() works the geometry out from
 * the definition at each use, while the page layout is kept in layout_ until invalidate() drops
 * it. In the normal view the vertical scroll bar counts rows and its value is the position; in the
 * preview it counts pixels and page_ holds the page. scrolling_ is set while the view moves its
 * own bars, so that scrollContentsBy() then leaves page_ alone.
 */
#include "runtime/reportctl/report_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/object.h"

namespace rt {

using rt::report::BandKind;
using rt::report::ObjectKind;
using rt::report::Report;

namespace {

// Red is the low byte, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255. Higher
// bits are dropped.
QColor to_qcolor(int64_t c) {
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff));
}

}  // namespace

ReportView::ReportView(DataWindow* owner, QWidget* parent)
    : QAbstractScrollArea(parent), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The paint functions fill the whole viewport themselves, so Qt need not clear it first.
    viewport()->setAutoFillBackground(false);
}

ReportView::Metrics ReportView::metrics() const {
    Metrics m;
    const Report& r = owner_->report();
    // Without a definition the defaults stand, and the detail height of 1 keeps the divisions by
    // it valid.
    if (!r.has_definition()) return m;
    const auto& d = r.definition();
    m.ux = logicalDpiX() * rt::report::inches_per_unit_x(d.units);
    m.uy = logicalDpiY() * rt::report::inches_per_unit_y(d.units);
    // Heights are rounded here once, so painting and hit testing step by the same whole pixels: 77
    // units at 0.5 pixels each give 38.5, rounded to 39.
    auto px = [&](int units) { return static_cast<int>(std::lround(units * m.uy)); };
    m.header = px(d.header.height);
    // At least one pixel, because the row counts and cell_at() divide by it.
    m.detail = std::max(1, px(d.detail.height));
    m.summary = px(d.summary.height);
    m.footer = px(d.footer.height);
    double right = 0;
    // The content reaches as far right as the farthest object of any band. A line has two ends,
    // and either can be the right one.
    for (const auto& o : d.objects) {
        double x = o.kind == ObjectKind::Line ? std::max(o.x, o.x2) : o.x + o.width;
        right = std::max(right, x * m.ux);
    }
    m.width = static_cast<int>(std::ceil(right)) + 2;
    return m;
}

long ReportView::rows_per_screen() const {
    Metrics m = metrics();
    int h = viewport()->height() - m.header - m.footer;
    // Counts whole rows only: 400 pixels less a header of 40 and a footer of 20 leave 340, and
    // with details of 50 that is 6. It stays at 1 when the bands fill the viewport.
    return std::max<long>(1, h / m.detail);
}

long ReportView::summary_rows() const {
    Metrics m = metrics();
    if (m.summary <= 0) return 0;
    // Rounds up: a summary of 45 pixels over details of 20 gives (45 + 19) / 20 = 3 rows.
    const long rows = (m.summary + m.detail - 1) / m.detail;
    // A summary taller than the screen shows its top beside the last row.
    return std::min(rows, std::max<long>(0, rows_per_screen() - 1));
}

long ReportView::last_top_row() const {
    long n = owner_->report().RowCount();
    // With 100 rows, 10 to a screen and a summary worth 2, this is 100 + 2 - 10 + 1 = 93: rows 93
    // to 100 and the summary fill the ten places. It is 1 when everything fits.
    return std::max<long>(1, n + summary_rows() - rows_per_screen() + 1);
}

long ReportView::top_row() const {
    if (owner_->report().RowCount() == 0) return 0;
    if (preview_) {
        // A const method cannot compute the layout, so until there is one the answer is row 1.
        if (!layout_ || page_ >= layout_->page_count()) return 1;
        return std::max<long>(1, layout_->page(page_).first_row);
    }
    return verticalScrollBar()->value() + 1;
}

// Row 1 is scroll bar value 0. last_top_row() is at least 1, as std::clamp needs its upper bound
// not below the lower. The update() also repaints when the value stays the same and the bar
// reports no change.
void ReportView::set_top_row(long row) {
    row = std::clamp<long>(row, 1, last_top_row());
    scrolling_ = true;
    verticalScrollBar()->setValue(static_cast<int>(row - 1));
    scrolling_ = false;
    viewport()->update();
}

void ReportView::ensure_row_visible(long row) {
    if (row < 1) return;
    if (preview_) {
        show_page(layout().page_of_row(row));
        return;
    }
    // With top row 11 and 10 rows to a screen, rows 11 to 20 are in sight, and row 21 makes 12 the
    // top row.
    long top = top_row(), rps = rows_per_screen();
    if (row < top)
        set_top_row(row);
    else if (row == owner_->report().RowCount())
        set_top_row(last_top_row());  // the last row brings the summary with it
    else if (row >= top + rps)
        set_top_row(row - rps + 1);
}

// Computed at the first use after invalidate(). The reference holds only until the next
// invalidate().
const rt::report::PageLayout& ReportView::layout() {
    if (!layout_) layout_ = rt::report::PageLayout::compute(owner_->report());
    return *layout_;
}

int ReportView::page_count() {
    return layout().page_count();
}

QSize ReportView::page_pixels() const {
    // Until a layout exists a fixed paper size is used. At 96 dpi and zoom 50, a width of 8.27
    // inches gives 396.96, so 397 pixels.
    QSizeF inches = layout_ ? layout_->paper() : QSizeF(8.27, 11.69);
    double s = zoom_ / 100.0;
    return QSize(static_cast<int>(std::lround(inches.width() * logicalDpiX() * s)),
                 static_cast<int>(std::lround(inches.height() * logicalDpiY() * s)));
}

void ReportView::show_page(int page) {
    if (!preview_) return;
    int n = page_count();
    page_ = std::clamp(page, 0, std::max(0, n - 1));
    scrolling_ = true;
    // With pages 1000 pixels high, page 2 is at 2 * 1016 = 2032, which leaves the gap above it in
    // sight. The bar may stop short for the last pages; page_ still keeps the page asked for.
    verticalScrollBar()->setValue(page_ * (page_pixels().height() + page_gap()));
    scrolling_ = false;
    viewport()->update();
}

void ReportView::set_preview(bool on, int zoom) {
    zoom = zoom > 0 ? zoom : 100;
    if (on == preview_ && zoom == zoom_) return;
    // Read before preview_ changes, since top_row() answers for the mode in force.
    long top = top_row();
    bool was = preview_;
    preview_ = on;
    zoom_ = zoom;
    if (preview_) {
        // Keep the same rows in sight when the view changes.
        int page = was ? page_ : (top > 0 ? layout().page_of_row(top) : 0);
        // The range has to fit the new page size first, or the bar would cut off the value
        // show_page() sets.
        update_scroll_bars();
        show_page(page);
    } else {
        update_scroll_bars();
        if (top > 0) set_top_row(top);
    }
    viewport()->update();
}

void ReportView::invalidate() {
    layout_.reset();
    // Fewer rows can mean fewer pages, so page_ is brought back into range. page_count() computes
    // the new layout here, which is why the old one is dropped first.
    if (preview_) page_ = std::clamp(page_, 0, std::max(0, page_count() - 1));
    update_scroll_bars();
    viewport()->update();
}

void ReportView::repaint_rows() {
    viewport()->update();
}

void ReportView::update_scroll_bars() {
    scrolling_ = true;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    if (preview_) {
        QSize pg = page_pixels();
        int n = page_count();
        int total = page_gap() + n * (pg.height() + page_gap());
        // Three pages of 1000 pixels take 16 + 3 * 1016 = 3064; in a viewport 800 high the range
        // ends at 2264.
        v->setRange(0, std::max(0, total - viewport()->height()));
        v->setPageStep(std::max(1, viewport()->height()));
        v->setSingleStep(20);
        int width = pg.width() + 2 * page_gap();
        h->setRange(0, std::max(0, width - viewport()->width()));
        h->setPageStep(std::max(1, viewport()->width()));
        h->setSingleStep(20);
    } else {
        // The range reaches the summary after the last row (a crosstab's
        // grand total), not only the last row.
        long rps = rows_per_screen();
        v->setRange(0, static_cast<int>(last_top_row() - 1));
        v->setPageStep(static_cast<int>(rps));
        v->setSingleStep(1);
        Metrics m = metrics();
        h->setRange(0, std::max(0, m.width - viewport()->width()));
        h->setPageStep(std::max(1, viewport()->width()));
        h->setSingleStep(10);
    }
    scrolling_ = false;
}

std::pair<long, int> ReportView::cell_at(QPoint p) const {
    const Report& r = owner_->report();
    if (preview_ || !r.has_definition()) return {0, 0};
    Metrics m = metrics();
    int y = p.y() - m.header;
    // Header and footer stay in place over the scrolled rows, so a point on either belongs to no
    // row.
    if (y < 0 || p.y() >= viewport()->height() - m.footer) return {0, 0};
    // With a header of 40, details of 20 and top row 11, a point at y 95 is 55 below the header:
    // 55 / 20 = 2, so row 13, and 15 pixels into it.
    long row = top_row() + y / m.detail;
    if (row < 1 || row > r.RowCount()) return {0, 0};
    double x = p.x() + horizontalScrollBar()->value();
    double in_row = y % m.detail;
    const auto& d = r.definition();
    bool freeform = d.style == rt::report::Style::Freeform;
    for (const auto& o : d.objects) {
        if (o.kind != ObjectKind::Column || o.band != BandKind::Detail || !o.visible) continue;
        double x0 = o.x * m.ux, x1 = (o.x + o.width) * m.ux;
        double y0 = o.y * m.uy, y1 = (o.y + o.height) * m.uy;
        // The right edge is excluded, so of two columns that touch only one takes the point.
        if (x < x0 || x >= x1) continue;
        // Only the freeform style tests the height; in the others a click at any height of the row
        // counts for the column.
        if (freeform && (in_row < y0 || in_row >= y1)) continue;
        int col = r.column_number(o.column.empty() ? o.name : o.column);
        if (col > 0) return {row, col};
    }
    return {row, 0};
}

void ReportView::paint_normal(QPainter& p, QSize size) const {
    const Report& r = owner_->report();
    QColor background = r.has_definition() ? to_qcolor(r.definition().color) : QColor(Qt::white);
    p.fillRect(QRect(QPoint(0, 0), size), background);
    if (!r.has_definition()) return;
    Metrics m = metrics();
    const double dx = -horizontalScrollBar()->value();
    const long n = r.RowCount();
    int y = m.header;
    const int rows_bottom = size.height() - m.footer;
    p.save();
    p.setClipRect(QRect(0, m.header, size.width(), std::max(0, rows_bottom - m.header)));
    // Without rows this starts at 1, so that row > n holds below and the summary is still painted.
    long row = n > 0 ? top_row() : 1;
    const QColor highlight(0, 0, 128, 96);
    for (; row <= n && y < rows_bottom; ++row, y += m.detail) {
        rt::report::render_band(p, r, BandKind::Detail, row, QPointF(dx, y));
        // Painted translucent after the band, so the row's text shows through.
        if (r.IsSelected(row)) p.fillRect(QRect(0, y, size.width(), m.detail), highlight);
    }
    // row > n says the loop ran out of rows, not out of room, so y is just below the last row.
    if (row > n && m.summary > 0 && y < rows_bottom)
        rt::report::render_band(p, r, BandKind::Summary, 0, QPointF(dx, y));
    p.restore();
    if (m.header > 0) {
        p.save();
        p.setClipRect(QRect(0, 0, size.width(), m.header));
        p.fillRect(QRect(0, 0, size.width(), m.header), to_qcolor(r.definition().header.color));
        rt::report::render_band(p, r, BandKind::Header, 0, QPointF(dx, 0));
        p.restore();
    }
    if (m.footer > 0) {
        p.save();
        p.setClipRect(QRect(0, rows_bottom, size.width(), m.footer));
        p.fillRect(QRect(0, rows_bottom, size.width(), m.footer),
                   to_qcolor(r.definition().footer.color));
        rt::report::render_band(p, r, BandKind::Footer, 0, QPointF(dx, rows_bottom));
        p.restore();
    }
}

void ReportView::paint_preview(QPainter& p) {
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    const auto& lay = layout();
    QSize pg = page_pixels();
    const double scale = zoom_ / 100.0;
    int x0 = page_gap() - horizontalScrollBar()->value();
    // A page narrower than the viewport is centred, and the horizontal bar then has nothing to
    // scroll.
    if (pg.width() + 2 * page_gap() < viewport()->width())
        x0 = (viewport()->width() - pg.width()) / 2;
    const int top = verticalScrollBar()->value();
    const int stride = pg.height() + page_gap();
    // Pages wholly above the viewport are skipped: at 2100 with a stride of 1016, (2100 - 16) /
    // 1016 = 2.
    int first = std::max(0, (top - page_gap()) / std::max(1, stride));
    for (int i = first; i < lay.page_count(); ++i) {
        int y0 = page_gap() + i * stride - top;
        if (y0 > viewport()->height()) break;
        QRect paper(x0, y0, pg.width(), pg.height());
        p.fillRect(paper.translated(4, 4), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        // Each page sets its own clip, shift and scale; without the restore they would add up from
        // page to page.
        p.save();
        p.setClipRect(paper);
        p.translate(x0, y0);
        p.scale(scale, scale);
        rt::report::render_page(p, owner_->report(), lay, i);
        p.restore();
        p.setPen(Qt::black);
        p.drawRect(paper.adjusted(0, 0, -1, -1));
    }
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (preview_)
        paint_preview(p);
    else
        paint_normal(p, viewport()->size());
}

void ReportView::resizeEvent(QResizeEvent* e) {
    // The number of rows or pixels that fit depends on the viewport's height, so the ranges are
    // set again.
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_bars();
}

void ReportView::scrollContentsBy(int, int) {
    if (preview_ && !scrolling_) {
        // When the user scrolls, the page follows the bar: value 2100 with a stride of 1016 is
        // page 2. The whole viewport is then repainted, since header and footer do not move with
        // the rows.
        int stride = page_pixels().height() + page_gap();
        page_ = std::clamp(verticalScrollBar()->value() / std::max(1, stride), 0,
                           std::max(0, page_count() - 1));
    }
    viewport()->update();
}

void ReportView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    // A click outside the rows or columns is passed on as well, with 0 for what it missed.
    auto [row, col] = cell_at(e->position().toPoint());
    owner_->click_cell(row, col, false);
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
    auto [row, col] = cell_at(e->position().toPoint());
    owner_->click_cell(row, col, true);
}

}  // namespace rt
