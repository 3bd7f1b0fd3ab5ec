#pragma once
// The widget behind rt::DataWindow: a scroll area that paints the report
// itself. The normal view paints the header band, then only the detail rows
// that fit, then the summary after the last row and the footer at the foot;
// the print preview paints the pages the viewport shows through the
// engine's page renderer, scaled by the zoom. No widget per cell.

#include <QAbstractScrollArea>
#include <optional>
#include <utility>

#include "runtime/report/layout.h"

namespace rt {

class DataWindow;

class ReportView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit ReportView(DataWindow* owner, QWidget* parent = nullptr);

    // The definition, rows or properties changed: geometry and paging again.
    void invalidate();
    // Only the paint is stale (current row, selection).
    void repaint_rows();

    bool preview() const { return preview_; }
    int zoom() const { return zoom_; }
    void set_preview(bool on, int zoom);

    long top_row() const;
    void set_top_row(long row);
    long rows_per_screen() const;
    // Scrolls the least so that the row shows (in the preview: its page).
    void ensure_row_visible(long row);

    int page_count();
    int current_page() const { return page_; }
    // Shows the 0-based page at the top of the preview.
    void show_page(int page);
    // The page layout, computed when the rows changed.
    const rt::report::PageLayout& layout();

    // The 1-based row and column of the detail object under a viewport
    // point; row 0 outside the rows, column 0 outside every column.
    std::pair<long, int> cell_at(QPoint p) const;

    // Paints the normal view of the current scroll position onto any
    // painter of the given size (the benchmark paints into an image).
    void paint_normal(QPainter& p, QSize size) const;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    struct Metrics {
        double ux = 1, uy = 1;                                // pixels per report unit
        int header = 0, detail = 1, summary = 0, footer = 0;  // band heights, pixels
        int width = 0;                                        // content width, pixels
    };
    Metrics metrics() const;
    // The detail-row heights the summary band takes below the last row.
    long summary_rows() const;
    // The top row once the view is scrolled to its end (the summary shown).
    long last_top_row() const;
    void update_scroll_bars();
    void paint_preview(QPainter& p);
    QSize page_pixels() const;
    int page_gap() const { return 16; }

    DataWindow* owner_;
    bool preview_ = false;
    int zoom_ = 100;
    int page_ = 0;            // preview page at the top, 0-based
    bool scrolling_ = false;  // true while the view moves its own scroll bars
    std::optional<rt::report::PageLayout> layout_;
};

}  // namespace rt
