#pragma once
// rt::DataWindow: the report control. It owns one rt::report::Report (the
// engine) and shows it in a widget that paints only the visible rows: grid,
// tabular and freeform styles in the normal view, or the pages of the print
// preview (with zoom) through the engine's page renderer. Script operations
// keep the platform's names and 1-based rows and columns.
//
//   dw_1 = add<rt::DataWindow>("dw_1");
//   dw_1->Create(rt::report::SyntaxFromSQL(tr, select, "", err), err);
//   dw_1->SetTransObject(tr);
//   dw_1->Retrieve();
//
// Events (rt::Object::on): "clicked" and "doubleclicked" (row, column name;
// row 0 and "" outside the rows), "rowfocuschanged" (the new current row),
// "itemchanged" (row, column name, the new text).
//
// Dialogs go through rt::dialogs() (rt::Ask), so a test answers them:
//   kind "sort"    choices: the column names; field "criteria" in and out,
//                  "name A, name2 D" (A ascending, D descending).
//   kind "filter"  choices: the column names; field "criteria" in and out,
//                  an expression of the engine's language ("" clears it).
//                  One that does not parse is refused with a message box
//                  and changes nothing.
//   kind "crosstab" choices: the source columns; lists "columns", "rows"
//                  and "values" in and out ("sum(totboys)", "count(schcode)").
//                  The crosstab is rebuilt from the rows already retrieved;
//                  one that does not fit is refused with a message box
//                  (caption "Crosstab") and the crosstab stays.
//   kind "saveas"  choices: the formats "CSV", "Text", "HTML", "Excel",
//                  "PDF", "PSR"; fields "filename" (the path), "format"
//                  (one of the choices), "headings" ("yes" or "no").
// A save that cannot write its file shows a message box (caption
// "Save As") and leaves the report as it was.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/value.h"
#include "runtime/report/writers.h"
#include "runtime/ui/controls.h"

class QAbstractScrollArea;

namespace rt::db {
class Transaction;
}
namespace rt::report {
class Report;
}

namespace rt {

class ReportView;

class DataWindow : public Control {
  public:
    // The events the runtime raises for this kind of object (see Object).
    bool raises_event(std::string_view event) const override;
    DataWindow();
    ~DataWindow() override;

    rt::report::Report& report();
    const rt::report::Report& report() const;

    // ---- definition ---------------------------------------------------------
    // The bound stored definition's name ("" when none).
    std::string DataObject() const;
    // Binds the stored definition of that name; a name no definition bears
    // (" " included) leaves the control without a report. 1 or -1.
    int DataObject(const std::string& name);
    // 1 on success; -1 with the reason in error (the control keeps its report).
    int Create(const std::string& syntax, std::string& error);
    int SetSQLSelect(const std::string& select);
    std::string GetSQLSelect() const;
    std::string Describe(const std::string& what) const;
    // "" on success, else the engine's error text. Preview and zoom
    // ("DataWindow.Print.Preview = Yes", "DataWindow.Print.Preview.Zoom = 50")
    // switch the view at once.
    std::string Modify(const std::string& what);

    // ---- data ---------------------------------------------------------------
    int SetTransObject(rt::db::Transaction& tr);
    int SetTransObject(rt::db::Transaction* tr);
    // The row count, or -1 (the control then holds no rows). Hourglass meanwhile.
    long Retrieve(const std::vector<Value>& args = {});
    long RowCount() const;
    int Reset();
    int Update();
    std::string GetItemString(long row, int col) const;
    std::string GetItemString(long row, const std::string& col) const;
    double GetItemNumber(long row, int col) const;
    double GetItemNumber(long row, const std::string& col) const;
    DateTime GetItemDate(long row, int col) const;
    DateTime GetItemDate(long row, const std::string& col) const;
    int SetItem(long row, int col, const Value& v);
    int SetItem(long row, const std::string& col, const Value& v);

    // ---- current row and column, scrolling, selection ---------------------
    long GetRow() const;
    // Makes the row current and scrolls it into view; 1 or -1.
    int SetRow(long row);
    int GetColumn() const;
    std::string GetColumnName() const;
    int SetColumn(int col);
    int SetColumn(const std::string& col);
    // Scrolls so the row shows and makes it current; 0 (and anything below
    // the first row) is the first row, past the last the last row. 1, or -1
    // when there are no rows.
    int ScrollToRow(long row);
    // A screenful down or up in the normal view, a page in the preview. The
    // row now at the top (in the preview the first row of the page shown),
    // or -1 when there are no rows.
    long ScrollNextPage();
    long ScrollPriorPage();
    // Highlights the row (0: every row) or takes the highlight off.
    int SelectRow(long row, bool select);
    bool IsSelected(long row) const;
    // Off: changes are not painted until it is switched on again.
    int SetRedraw(bool redraw);

    // ---- sort and filter ----------------------------------------------------
    // nullopt asks the user in the sort / filter dialog (none without a
    // report: -1). A criterion that does not parse is refused (-1) and
    // changes nothing; a typed filter that does not parse also shows a
    // message box.
    int SetSort(const std::optional<std::string>& criteria);
    int Sort();
    int SetFilter(const std::optional<std::string>& criteria);
    int Filter();

    // ---- crosstab -------------------------------------------------------------
    // The crosstab dialog: the user picks the columns, rows and values from
    // the source columns; the crosstab is rebuilt without a new retrieval.
    // 1 rebuilt, 0 cancelled, -1 no crosstab with rows or a refused choice.
    int CrosstabDialog();

    // ---- printing and saving -------------------------------------------------
    // Prints every page to the current print target (rt::print_file() when
    // set, else the printer set up, else a PDF file when the system has no
    // printer). 1, or -1 on a print error.
    int Print();
    // The printer setup dialog; 1 done, 0 cancelled, -1 error.
    int PrintSetup();
    // The save-as dialog (file name, format, headings), then the save. 1
    // saved, 0 cancelled, -1 failed (a message box has said why) or no
    // report (no dialog).
    int SaveAs();
    // Saves without asking; -1 with a message box when the file cannot be written.
    int SaveAs(const std::string& path, rt::report::SaveAsType type, bool headings);

    // ---- the report's menu commands --------------------------------------
    // What a window's Sort, Filter, Preview, Zoom and Save Report entries do
    // with the report it shows; the window keeps its own texts and item names.
    // The sort / filter dialog, then the sort / filter (as Sort(), Filter()).
    int SortDialog();
    int FilterDialog();
    // The preview on while the window's menu has item's check mark on, off
    // while not; a window without a menu changes nothing.
    void PreviewAsMarked(const Window& w, std::string_view item);
    // The zoom (percent) of the first of the window's menu items whose check
    // mark is on; none checked changes nothing.
    struct ZoomItem {
        std::string_view item;
        int percent;
    };
    void ZoomAsMarked(const Window& w, std::initializer_list<ZoomItem> items);
    // Asks for a file name (the window's dialog title, extension and filter)
    // and saves the report there with its data, as a report file. 1 saved,
    // 0 cancelled (nothing saved), -1 failed.
    int SaveAsReportFile(const std::string& title, const std::string& extension,
                         const std::string& filter);

    // ---- control properties -----------------------------------------------
    bool HScrollBar() const { return hscroll_; }
    void HScrollBar(bool on);
    bool VScrollBar() const { return vscroll_; }
    void VScrollBar(bool on);
    bool LiveScroll() const { return live_scroll_; }
    void LiveScroll(bool on);
    bool TitleBar() const { return title_bar_; }
    void TitleBar(bool on);
    std::string Title() const { return title_; }
    void Title(const std::string& t);
    bool Border() const { return border_; }
    void Border(bool on);
    rt::BorderStyle BorderStyle() const { return border_style_; }
    void BorderStyle(rt::BorderStyle s);

    // ---- what the user does (the driver and the widget call these) --------
    // A click into the cell of row (1-based) and column (number or name):
    // makes the row current (rowfocuschanged when it changed), and the column
    // too when it has a place in the tab order (TabSequence > 0), and raises
    // clicked. False when the cell does not exist (nothing happens then).
    bool user_click_cell(long row, int col);
    bool user_click_cell(long row, const std::string& col);
    bool user_double_click_cell(long row, int col);
    // The user moves the current row with the keyboard: Up, Down, Home
    // (first row), End (last row), PageUp and PageDown (a screenful, in the
    // preview a page). Rowfocuschanged when the row changed; false without rows.
    enum class RowKey { Up, Down, Home, End, PageUp, PageDown };
    bool user_row_key(RowKey key);
    // The user types a value into a cell: SetItem, then itemchanged. False
    // (nothing changes) for a column out of the tab order or protected.
    bool user_edit_cell(long row, int col, const std::string& text);

    // ---- view state, for tests and the result window ------------------------
    QAbstractScrollArea* view() const;
    bool preview() const;
    int zoom() const;  // percent
    // First row (1-based) shown in the normal view; 0 when there are no rows.
    long top_row() const;
    // Rows that fit in the normal view's height (at least 1).
    long rows_per_screen() const;
    // Preview pages, 0-based page shown first.
    int preview_page() const;
    int page_count() const;
    bool redraw() const { return redraw_; }

  private:
    friend class ReportView;
    void report_changed(int change);
    void apply_view_properties();
    void raise_row_focus(long old_row);
    bool click_cell(long row, int col, bool dbl);
    int ask_criteria(bool sort);

    std::unique_ptr<rt::report::Report> report_;
    ReportView* view_;  // owned by the base (the widget)
    int listener_ = 0;
    bool hscroll_ = true, vscroll_ = true, live_scroll_ = false;
    bool title_bar_ = false;
    std::string title_;
    bool border_ = true;
    rt::BorderStyle border_style_ = rt::BorderStyle::Box;
    bool redraw_ = true;
};

}  // namespace rt
