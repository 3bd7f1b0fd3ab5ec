/*
 * Places a report's bands on pages and paints them. PageLayout::compute walks the rows once and
 * gives each page a list of bands, with offsets in report units measured from the top margin.
 * render_page turns those offsets into device pixels and passes each band to draw_band, which
 * looks up the objects' properties and texts for the row and paints them. render_band paints one
 * band at a given origin without needing a layout. Scale factors are taken from the painter's
 * device at painting time, so one layout serves screen, printer and PDF.
 */
#include "runtime/report/layout.h"

#include <QFont>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/report/report.h"

namespace rt::report {

double inches_per_unit_x(Units u) {
    switch (u) {
        case Units::Layout:
            return 640.0 / 2926.0 / 96.0;  // a 2926-unit window is 640 pixels
        case Units::Pixels:
            return 1.0 / 96.0;
        case Units::ThousandthInch:
            return 0.001;
        case Units::ThousandthCm:
            return 0.001 / 2.54;
    }
    return 0.001;
}

// Layout units are not square: 1917 of them make 480 pixels down, about 0.25 pixel each, against
// about 0.22 across. The other units measure the same both ways.
double inches_per_unit_y(Units u) {
    if (u == Units::Layout) return 480.0 / 1917.0 / 96.0;
    return inches_per_unit_x(u);
}

// A paper code not listed here gives A4. Orientation 1 swaps width and height; other values leave
// the page size upright.
QSizeF paper_inches(const PrintSettings& p) {
    QPageSize::PageSizeId id = QPageSize::A4;
    switch (p.paper_size) {
        case 1:
            id = QPageSize::Letter;
            break;
        case 5:
            id = QPageSize::Legal;
            break;
        case 8:
            id = QPageSize::A3;
            break;
        case 11:
            id = QPageSize::A5;
            break;
        default:
            id = QPageSize::A4;
            break;
    }
    QSizeF s = QPageSize(id).size(QPageSize::Inch);
    if (p.orientation == 1) s.transpose();
    return s;
}

// ---------------------------------------------------------------------------
// Paging

bool PageLayout::first_page_fits(const Report& report, double offset) {
    const Definition& d = report.definition();
    double body = paper_inches(d.print).height() / inches_per_unit_y(d.units) - d.print.margin_top -
                  d.print.margin_bottom;
    // In doubles: heights come from the definition and may be near the int range.
    double need = static_cast<double>(d.header.height) +
                  std::max(1, report.RowCount() > 0 ? d.detail.height : d.summary.height);
    return offset + need <= body - d.footer.height;
}

// Example: with a limit of 970, a header of 100 and a detail of 50, rows start at 100 and the 17th
// ends at 950; an 18th would reach 1000, so it opens a new page. With 40 rows the pages hold 17,
// 17 and 6, and a summary then starts at 400. A report without rows still gets one page.
PageLayout PageLayout::compute(const Report& report, double first_page_offset) {
    PageLayout L;
    const Definition& d = report.definition();
    L.paper_ = paper_inches(d.print);
    double unit_h = inches_per_unit_y(d.units);
    L.body_h_ = L.paper_.height() / unit_h - d.print.margin_top - d.print.margin_bottom;
    const double header = d.header.height, footer = d.footer.height, summary = d.summary.height;
    // A band of no height would never fill a page; it still takes one unit.
    const double detail = std::max(1, d.detail.height);
    const double limit = L.body_h_ - footer;
    const long rows = report.RowCount();

    // Growing pages_ may move the pages already in it, so a reference to an earlier page is
    // invalid after this call. Callers close the old page first, then take the new pointer.
    auto new_page = [&]() -> Page& {
        L.pages_.emplace_back();
        Page& p = L.pages_.back();
        if (header > 0) p.items.push_back({BandKind::Header, 0, 0});
        return p;
    };
    auto close_page = [&](Page& p) {
        // The footer sits at the foot of the body, however few rows the page holds.
        if (footer > 0) p.items.push_back({BandKind::Footer, 0, limit});
    };
    Page* page = &new_page();
    // Only the first page is pushed down. At this point its sole possible item is the header, so
    // back() is that header; a negative offset is ignored.
    if (first_page_offset > 0 && !page->items.empty()) page->items.back().y = first_page_offset;
    double y = header + std::max(0.0, first_page_offset);
    for (long r = 1; r <= rows; ++r) {
        // At least one row per page, however small the paper.
        if (y + detail > limit && page->first_row != 0) {
            close_page(*page);
            page = &new_page();
            y = header;
        }
        page->items.push_back({BandKind::Detail, r, y});
        // Rows count from 1, so 0 marks a page that holds no row yet; the page-break tests rely on
        // this.
        if (page->first_row == 0) page->first_row = r;
        page->last_row = r;
        y += detail;
    }
    if (summary > 0) {
        // A page without rows keeps the summary even when it is too tall, since a fresh page would
        // offer no more room than a header leaves.
        if (y + summary > limit && page->first_row != 0) {
            close_page(*page);
            page = &new_page();
            y = header;
        }
        page->items.push_back({BandKind::Summary, 0, y});
        y += summary;
    }
    // Where the content ends on the last page, taken before the footer is added.
    L.end_y_ = y;
    close_page(*page);
    return L;
}

// Gives a 0-based page index. A row found on no page gives 0, the first page.
int PageLayout::page_of_row(long row) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (row >= pages_[i].first_row && row <= pages_[i].last_row) return static_cast<int>(i);
    return 0;
}

// ---------------------------------------------------------------------------
// Rendering

namespace {

// Red is the lowest byte, then green, then blue: 255 is pure red. Higher bits are ignored.
QColor qcolor(int64_t c) {
    return QColor(static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                  static_cast<int>((c >> 16) & 0xff));
}

struct Scale {
    double x, y;  // device pixels per report unit
    double px;    // device pixels per screen pixel (a 96th of an inch)
};

// A painter without a device counts as 96 dpi. At 1200 dpi a thousandth of an inch is 1.2 device
// pixels and `px` is 12.5.
Scale scale_of(QPainter& p, Units u) {
    QPaintDevice* dev = p.device();
    double dx = dev ? dev->logicalDpiX() : 96, dy = dev ? dev->logicalDpiY() : 96;
    return {dx * inches_per_unit_x(u), dy * inches_per_unit_y(u), dx / 96.0};
}

// `px`: device pixels per screen pixel, so that the 3D edges and the shadow
// keep their look on a printer's or a PDF's resolution.
void draw_border(QPainter& p, const QRectF& r, int border, double px) {
    if (border == 0) return;
    // The light edge is the face grey rather than white, so that a raised or
    // lowered border still shows on the report's usual white background.
    QColor dark(128, 128, 128), light(212, 208, 200), black(0, 0, 0);
    p.save();
    p.setBrush(Qt::NoBrush);
    switch (border) {
        case 1:  // shadow box
            // A pen of width 0 is cosmetic in Qt: one device pixel wide at any scale.
            p.setPen(QPen(black, 0));
            p.drawRect(r);
            p.setPen(QPen(dark, 2 * px));
            // The shadow lines lie outside `r`, below and to the right, which is why draw_band
            // widens an object's box before testing it against the clip.
            p.drawLine(r.bottomLeft() + QPointF(2 * px, px), r.bottomRight() + QPointF(px, px));
            p.drawLine(r.topRight() + QPointF(px, 2 * px), r.bottomRight() + QPointF(px, px));
            break;
        case 2:
        case 3:
            p.setPen(QPen(black, 0));
            p.drawRect(r);
            break;
        case 4:
            p.setPen(QPen(black, 0));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            break;
        case 5:    // lowered
        case 6: {  // raised
            // Light is taken to fall from the top left, so a lowered box has its dark edges there
            // and a raised one has them at the bottom right.
            QColor tl = border == 5 ? dark : light, br = border == 5 ? light : dark;
            p.setPen(QPen(tl, 0));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QPen(br, 0));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            break;
        }
        default:
            break;
    }
    p.restore();
}

// Reads a property for the given row, so that it may vary from row to row; a null result gives
// `fallback`, for which draw_band passes the object's fixed setting.
int64_t prop_int(const Report& rep, int oi, const char* name, long row, int64_t fallback) {
    Value v = rep.object_property(oi, name, row);
    return v.is_null() ? fallback : v.to_int();
}

// Grid cells: each object's cell reaches halfway into the gap to its right
// neighbour, so that neighbouring cells share one grid line. Left and right
// edges in report units, by object index (unset for objects of other bands).
std::vector<std::pair<double, double>> grid_cells(const Definition& d, BandKind band) {
    // A right edge below the left one marks a cell as unset.
    std::vector<std::pair<double, double>> cells(d.objects.size(), {0.0, -1.0});
    std::vector<int> order;
    for (int oi = 0; oi < static_cast<int>(d.objects.size()); ++oi) {
        const ReportObject& o = d.objects[oi];
        if (o.band != band || o.kind == ObjectKind::Line || o.kind == ObjectKind::Rectangle)
            continue;
        cells[oi] = {static_cast<double>(o.x), static_cast<double>(o.x) + o.width};
        order.push_back(oi);
    }
    // Neighbours are found by x position, not by their order in the definition; the stable sort
    // keeps that order for objects with the same x.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return d.objects[a].x < d.objects[b].x; });
    for (size_t k = 1; k < order.size(); ++k) {
        auto& left = cells[order[k - 1]];
        auto& right = cells[order[k]];
        double gap = right.first - left.second;
        // Only a narrow gap is closed; a wide one is the designer's space.
        if (gap <= 0 || gap > 0.25 * d.objects[order[k]].width + 1) continue;
        // Example: a cell ending at 100 and a neighbour at 110, 80 wide, leave a gap of 10, within
        // the allowed 21, so both edges move to 105. A gap of 30 would stay open.
        double mid = (left.second + right.first) / 2;
        left.second = mid;
        right.first = mid;
    }
    return cells;
}

// `origin` is the band's top left corner in device pixels, while the objects' own positions are in
// report units and are scaled here. Objects are painted in definition order, so later ones cover
// earlier ones.
void draw_band(QPainter& p, const Report& rep, BandKind band, long row, QPointF origin, Scale s,
               int page, int page_count) {
    const Definition& d = rep.definition();
    const double band_h = d.band(band).height * s.y;
    const bool grid =
        d.style == Style::Grid && (band == BandKind::Header || band == BandKind::Detail);
    const auto cells = grid ? grid_cells(d, band) : std::vector<std::pair<double, double>>();
    // Objects outside the painter's clip are skipped: a wide crosstab paints
    // only the cells in view.
    const QRectF clip = p.hasClipping() ? p.clipBoundingRect() : QRectF();
    for (int oi = 0; oi < static_cast<int>(d.objects.size()); ++oi) {
        const ReportObject& o = d.objects[oi];
        if (o.band != band) continue;
        // Lines are exempt because they run to x2, y2 and do not use width and height. The four
        // screen pixels around the box leave room for borders and shadows drawn outside it.
        if (!clip.isNull() && o.kind != ObjectKind::Line &&
            !QRectF(origin.x() + o.x * s.x, origin.y() + o.y * s.y, o.width * s.x, o.height * s.y)
                 .adjusted(-4 * s.px, -4 * s.px, 4 * s.px, 4 * s.px)
                 .intersects(clip))
            continue;
        // Asked only after the clip test, so objects out of view cost no property lookup.
        if (!prop_int(rep, oi, "visible", row, o.visible)) continue;
        p.save();
        if (o.kind == ObjectKind::Line) {
            QPen pen(qcolor(prop_int(rep, oi, "color", row, o.color)),
                     std::max(0.0, o.pen_width * s.x));
            p.setPen(pen);
            p.drawLine(origin + QPointF(o.x * s.x, o.y * s.y),
                       origin + QPointF(o.x2 * s.x, o.y2 * s.y));
            p.restore();
            continue;
        }
        QRectF r(origin.x() + o.x * s.x, origin.y() + o.y * s.y, o.width * s.x, o.height * s.y);
        if (o.kind == ObjectKind::Rectangle) {
            p.setPen(QPen(qcolor(prop_int(rep, oi, "color", row, o.color)),
                          std::max(0.0, o.pen_width * s.x)));
            if (o.transparent)
                p.setBrush(Qt::NoBrush);
            else
                p.setBrush(qcolor(prop_int(rep, oi, "background.color", row, o.background_color)));
            p.drawRect(r);
            p.restore();
            continue;
        }
        if (!o.transparent)
            p.fillRect(r, qcolor(prop_int(rep, oi, "background.color", row, o.background_color)));
        // Drawn after the background fill, which would otherwise cover this cell's own lines.
        if (grid) {
            // Grid lines: each cell spans its band's height.
            const auto& c = cells[oi];
            p.setPen(QPen(QColor(160, 160, 160), 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(
                QRectF(origin.x() + c.first * s.x, origin.y(), (c.second - c.first) * s.x, band_h));
        }
        QFont f(QString::fromStdString(o.font.face));
        // The size is in points, which Qt scales by the device's resolution; a height of zero or
        // less falls back to 8.
        f.setPointSizeF(o.font.height > 0 ? o.font.height : 8);
        // The clamp keeps a computed weight within 100 to 900 before it is cast to Qt's enum.
        f.setWeight(static_cast<QFont::Weight>(std::clamp<int64_t>(
            prop_int(rep, oi, "font.weight", row, o.font.weight) / 1, 100, 900)));
        f.setItalic(o.font.italic);
        f.setUnderline(o.font.underline);
        p.setFont(f);
        p.setPen(qcolor(prop_int(rep, oi, "color", row, o.color)));
        // TextSingleLine makes Qt treat line breaks as spaces, so a text stays on one line,
        // centred vertically.
        int align = Qt::AlignVCenter | Qt::TextSingleLine;
        align |= o.alignment == Align::Right    ? Qt::AlignRight
                 : o.alignment == Align::Center ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
        QString text = QString::fromStdString(rep.object_text(oi, row, page, page_count));
        // Two screen pixels between the text and the object's edges, at any
        // resolution.
        p.setClipRect(r.adjusted(-s.px, -s.px, s.px, s.px), Qt::IntersectClip);
        p.drawText(r.adjusted(2 * s.px, 0, -2 * s.px, 0), align, text);
        // The text's clip must not cut the border, whose shadow lies outside `r`. The restore
        // below brings back the clip saved for this object.
        p.setClipping(false);
        draw_border(p, r, static_cast<int>(prop_int(rep, oi, "border", row, o.border)), s.px);
        p.restore();
    }
}

}  // namespace

// `origin` is in device pixels, not report units. The page numbers do not affect placement; they
// only reach the objects' texts. Without a definition nothing is painted.
void render_band(QPainter& painter, const Report& report, BandKind band, long row, QPointF origin,
                 int page, int page_count) {
    if (!report.has_definition()) return;
    draw_band(painter, report, band, row, origin, scale_of(painter, report.definition().units),
              page, page_count);
}

void render_page(QPainter& painter, const Report& report, const PageLayout& layout, int page_index,
                 const RenderOptions& options) {
    // An index outside the layout paints nothing, not even the paper.
    if (page_index < 0 || page_index >= layout.page_count() || !report.has_definition()) return;
    const Definition& d = report.definition();
    Scale s = scale_of(painter, d.units);
    QPaintDevice* dev = painter.device();
    double dpx = dev ? dev->logicalDpiX() : 96, dpy = dev ? dev->logicalDpiY() : 96;
    if (options.paint_paper)
        painter.fillRect(QRectF(0, 0, layout.paper().width() * dpx, layout.paper().height() * dpy),
                         qcolor(d.color));
    const Page& page = layout.page(page_index);
    // Item offsets start at the top margin, so both margins are added here, once for the whole
    // page.
    QPointF top_left(d.print.margin_left * s.x, d.print.margin_top * s.y);
    // Nothing shows beyond the paper; the clip lets a wide report skip it.
    painter.save();
    // A clip the caller has set is narrowed to the paper rather than replaced, so a partial
    // repaint stays partial; with none set, the paper becomes the clip.
    painter.setClipRect(QRectF(0, 0, layout.paper().width() * dpx, layout.paper().height() * dpy),
                        painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Items are painted in the order compute stored them: header, rows, summary, footer. The page
    // index counts from 0 but texts show pages from 1, hence the + 1.
    for (const PageItem& item : page.items)
        draw_band(painter, report, item.band, item.row, top_left + QPointF(0, item.y * s.y), s,
                  page_index + 1, layout.page_count());
    painter.restore();
}

}  // namespace rt::report
