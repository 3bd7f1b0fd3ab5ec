#pragma once
// Paging and the page renderer, free of widgets.
//
// PageLayout splits the primary rows into pages for the report's paper,
// orientation and margins: the header band on top of every page, as many
// detail bands as fit, the footer at the foot of every page and the summary
// after the last row. Pages are numbered from 0 in this API; page() in
// expressions shows the 1-based number.
//
// render_page draws one page onto any painter: print preview, printing
// (QPrinter), PDF (QPdfWriter) and images share it. The painter's coordinates
// are the device's pixels with (0,0) at the paper's top-left corner; zoom is
// the caller's painter.scale().

#include <QPointF>
#include <QSizeF>
#include <vector>

#include "runtime/report/definition.h"

class QPainter;

namespace rt::report {

class Report;

// Inches of one report unit, per axis.
double inches_per_unit_x(Units u);
double inches_per_unit_y(Units u);

// The paper of the print settings, in inches, with the orientation applied.
QSizeF paper_inches(const PrintSettings& p);

struct PageItem {
    BandKind band = BandKind::Detail;
    long row = 0;  // 1-based primary row for detail bands; 0 otherwise
    double y = 0;  // top of the band in report units from the top margin
};

struct Page {
    long first_row = 0, last_row = 0;  // 1-based detail rows on the page; 0 when none
    std::vector<PageItem> items;
};

class PageLayout {
  public:
    // Lays out the report's rows as they stand now. `first_page_offset` (report
    // units) keeps the top of the first page free, for lines a print job put there.
    static PageLayout compute(const Report& report, double first_page_offset = 0);

    int page_count() const { return static_cast<int>(pages_.size()); }
    const Page& page(int index) const { return pages_[index]; }  // 0-based
    // 0-based page holding the 1-based row; 0 when the row is on none.
    int page_of_row(long row) const;
    QSizeF paper() const { return paper_; }         // inches
    double body_height() const { return body_h_; }  // report units between the margins
    // Where the last page's bands end (report units from the top margin), footer aside.
    double end_y() const { return end_y_; }
    // True when the first page has room for its header and one row after the offset.
    static bool first_page_fits(const Report& report, double first_page_offset);

  private:
    std::vector<Page> pages_;
    QSizeF paper_;
    double body_h_ = 0;
    double end_y_ = 0;
};

struct RenderOptions {
    bool paint_paper = true;  // fill the paper with the report's background colour first
};

// Draws page `page_index` (0-based) of `layout`.
void render_page(QPainter& painter, const Report& report, const PageLayout& layout, int page_index,
                 const RenderOptions& options = {});

// Draws one band (of `row` for the detail band) with its top-left corner at
// `origin` (device pixels), for a control that paints rows without paging.
void render_band(QPainter& painter, const Report& report, BandKind band, long row, QPointF origin,
                 int page = 1, int page_count = 1);

}  // namespace rt::report
