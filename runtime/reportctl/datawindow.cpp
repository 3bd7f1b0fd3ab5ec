/*
 * Shows a report as a window control, pairing the engine object report_ with the widget view_.
 * Most calls go to the engine first and then bring the view into step; changes the engine
 * announces arrive through a listener that picks the cheapest sufficient refresh. Calls that move
 * the current row compare it with the old one and raise rowfocuschanged only when it differs. User
 * gestures run inside run_action and use the same row and scroll functions as program code. The
 * dialog functions collect answers through Ask and pass them to the engine, and report refusals in
 * a message box.
 */
#include "runtime/reportctl/datawindow.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfWriter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>
#include <mutex>

#include "runtime/base/text.h"
#include "runtime/report/print_job.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/print_target.h"
#include "runtime/reportctl/report_dialogs.h"
#include "runtime/reportctl/report_view.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/print.h"
#include "runtime/ui/window.h"

namespace rt {

using rt::report::Change;
using rt::report::SaveAsType;

namespace {

QFrame* make_frame() {
    auto* f = new QFrame;
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
    return f;
}

// The keys that move the current row reach the view whichever of the
// control's widgets has the keyboard.
class RowKeysToView : public QObject {
  public:
    // The control's widget is the parent, so Qt deletes the filter along with it.
    explicit RowKeysToView(DataWindow* dw) : QObject(dw->widget()), dw_(dw) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // With Ctrl or Alt held the key passes on to the widget, as does any key not listed below.
        // Shift makes no difference.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        std::optional<DataWindow::RowKey> key;
        switch (k->key()) {
            case Qt::Key_Up:
                key = DataWindow::RowKey::Up;
                break;
            case Qt::Key_Down:
                key = DataWindow::RowKey::Down;
                break;
            case Qt::Key_Home:
                key = DataWindow::RowKey::Home;
                break;
            case Qt::Key_End:
                key = DataWindow::RowKey::End;
                break;
            case Qt::Key_PageUp:
                key = DataWindow::RowKey::PageUp;
                break;
            case Qt::Key_PageDown:
                key = DataWindow::RowKey::PageDown;
                break;
            default:
                return false;
        }
        // The answer is not looked at: a row key is consumed here even when the report has no rows
        // to move through.
        dw_->user_row_key(*key);
        return true;
    }

  private:
    DataWindow* dw_;
};

QFrame* frame_of(const DataWindow* dw) {
    // The cast holds because the constructor gives Control the frame from make_frame as its
    // widget.
    return static_cast<QFrame*>(dw->widget());
}

QLabel* title_label(const DataWindow* dw) {
    // Finds the label by the object name set in the constructor; the two strings must stay the
    // same, since TitleBar and Title use the result without a check.
    return frame_of(dw)->findChild<QLabel*>("title", Qt::FindDirectChildrenOnly);
}

// Report controls can be rows of a window's design table.
const bool kDesignKind = [] {
    // Runs while the program's static objects are set up; kDesignKind exists only to make that
    // happen. Scroll bar settings the design leaves out keep the control's defaults. The last test
    // reads the first character of data_object, so the pointer must not be null.
    register_control_kind(ControlKind::DataWindow, [](const ControlDesign& d) {
        auto c = std::make_unique<DataWindow>();
        if (d.hscroll) c->HScrollBar(*d.hscroll);
        if (d.vscroll) c->VScrollBar(*d.vscroll);
        if (*d.data_object) c->DataObject(d.data_object);
        return std::unique_ptr<Control>(std::move(c));
    });
    return true;
}();

}  // namespace

// The control's own events are looked up first, then those every control has.
bool DataWindow::raises_event(std::string_view e) const {
    return listed(
               "buttonclicked buttonclicking clicked dberror doubleclicked editchanged error "
               "itemchanged itemerror itemfocuschanged printend printmarginchange printpage "
               "printstart resize retrieveend retrieverow retrievestart rowfocuschanged "
               "rowfocuschanging scrollhorizontal scrollvertical sqlpreview updateend "
               "updatestart",
               e) ||
           Control::raises_event(e);
}

DataWindow::DataWindow() : Control(make_frame()), report_(std::make_unique<rt::report::Report>()) {
    static std::once_flag dialogs_once;
    // The dialogs are installed once per process, with the first control made, however many
    // follow.
    std::call_once(dialogs_once, install_report_dialogs);
    auto* box = new QVBoxLayout(frame_of(this));
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    auto* title = new QLabel(frame_of(this));
    title->setObjectName("title");
    title->setAutoFillBackground(true);
    title->setStyleSheet(
        "background: palette(highlight); color: palette(highlighted-text);"
        " padding: 2px;");
    title->setVisible(false);
    box->addWidget(title);
    view_ = new ReportView(this, frame_of(this));
    view_->setFrameStyle(QFrame::NoFrame);
    // The stretch factor of 1 gives the view all the height the title does not take.
    box->addWidget(view_, 1);
    // The listener holds this, so its id is kept for the destructor to remove it.
    listener_ = report_->add_listener([this](Change c) { report_changed(static_cast<int>(c)); });
    // Focus given to the frame lands on the view. The key filter is still installed on both, so
    // the row keys work whichever of them receives the event.
    frame_of(this)->setFocusProxy(view_);
    auto* keys = new RowKeysToView(this);
    frame_of(this)->installEventFilter(keys);
    view_->installEventFilter(keys);
}

DataWindow::~DataWindow() {
    // Must happen while the engine still exists; members are destroyed only after this body, so
    // report_ is valid here.
    report_->remove_listener(listener_);
}

rt::report::Report& DataWindow::report() {
    return *report_;
}
const rt::report::Report& DataWindow::report() const {
    return *report_;
}

// A new current row or selection needs only a repaint. Properties and definition changes first
// reread the preview settings and then fall through to the full refresh that changed rows or data
// need.
void DataWindow::report_changed(int change) {
    switch (static_cast<Change>(change)) {
        case Change::CurrentRow:
        case Change::Selection:
            view_->repaint_rows();
            break;
        case Change::Properties:
        case Change::Definition:
            apply_view_properties();
            [[fallthrough]];
        case Change::Rows:
        case Change::Data:
            // While redraw is off the refresh is dropped, not queued; SetRedraw(true) makes up for
            // it with one of its own.
            if (redraw_) view_->invalidate();
            break;
    }
}

void DataWindow::apply_view_properties() {
    const auto& pr = report_->definition().print;
    // Without a definition the preview is turned off, whatever the print settings say.
    bool on = report_->has_definition() && pr.preview;
    view_->set_preview(on, pr.preview_zoom);
}

// ---- definition -------------------------------------------------------------

std::string DataWindow::DataObject() const {
    return report_->DataObject();
}

// The view is brought into step whatever the result, so it shows what the engine holds after a
// failed load too. Create does the same.
int DataWindow::DataObject(const std::string& name) {
    int r = report_->SetDataObject(name);
    apply_view_properties();
    view_->invalidate();
    return r;
}

int DataWindow::Create(const std::string& syntax, std::string& error) {
    int r = report_->Create(syntax, error);
    apply_view_properties();
    view_->invalidate();
    return r;
}

int DataWindow::SetSQLSelect(const std::string& select) {
    return report_->SetSQLSelect(select);
}
std::string DataWindow::GetSQLSelect() const {
    return report_->GetSQLSelect();
}
std::string DataWindow::Describe(const std::string& what) const {
    return report_->Describe(what);
}

std::string DataWindow::Modify(const std::string& what) {
    std::string r = report_->Modify(what);
    // The engine tells its listeners; applying here as well keeps the view
    // right even for a property the engine does not announce.
    apply_view_properties();
    return r;
}

// ---- data ---------------------------------------------------------------------

int DataWindow::SetTransObject(rt::db::Transaction& tr) {
    return report_->SetTransObject(&tr);
}
int DataWindow::SetTransObject(rt::db::Transaction* tr) {
    return report_->SetTransObject(tr);
}

long DataWindow::Retrieve(const std::vector<Value>& args) {
    PointerScope busy;
    // Read before the engine runs, since retrieving can move the current row and the old number is
    // needed for the comparison at the end.
    long old = report_->GetRow();
    long n = report_->Retrieve(args);
    view_->invalidate();
    // New data is shown from its beginning: row 1, and in preview also the first page, as pages
    // count from 0.
    view_->set_top_row(1);
    if (view_->preview()) view_->show_page(0);
    if (report_->GetRow() != old) raise_row_focus(old);
    return n;
}

long DataWindow::RowCount() const {
    return report_->RowCount();
}

int DataWindow::Reset() {
    int r = report_->Reset();
    view_->invalidate();
    return r;
}

int DataWindow::Update() {
    return report_->Update();
}

std::string DataWindow::GetItemString(long row, int col) const {
    return report_->GetItemString(row, col);
}
std::string DataWindow::GetItemString(long row, const std::string& col) const {
    return report_->GetItemString(row, col);
}
double DataWindow::GetItemNumber(long row, int col) const {
    return report_->GetItemNumber(row, col);
}
double DataWindow::GetItemNumber(long row, const std::string& col) const {
    return report_->GetItemNumber(row, col);
}
DateTime DataWindow::GetItemDate(long row, int col) const {
    return report_->GetItemDate(row, col);
}
DateTime DataWindow::GetItemDate(long row, const std::string& col) const {
    return report_->GetItemDate(row, col);
}
int DataWindow::SetItem(long row, int col, const Value& v) {
    return report_->SetItem(row, col, v);
}
int DataWindow::SetItem(long row, const std::string& col, const Value& v) {
    return report_->SetItem(row, col, v);
}

// ---- rows, columns, scrolling --------------------------------------------------

long DataWindow::GetRow() const {
    return report_->GetRow();
}

int DataWindow::SetRow(long row) {
    long old = report_->GetRow();
    int r = report_->SetRow(row);
    // Only an accepted row is scrolled to and announced; setting the row that is already current
    // scrolls it into view but raises no event.
    if (r == 1) {
        view_->ensure_row_visible(row);
        if (row != old) raise_row_focus(old);
    }
    return r;
}

int DataWindow::GetColumn() const {
    return report_->GetColumn();
}
std::string DataWindow::GetColumnName() const {
    return report_->GetColumnName();
}
int DataWindow::SetColumn(int col) {
    return report_->SetColumn(col);
}
int DataWindow::SetColumn(const std::string& col) {
    return report_->SetColumn(col);
}

// The old row passed in is not used: the event carries the row read from the engine now, so
// callers must have set the new row first.
void DataWindow::raise_row_focus(long) {
    TriggerEvent("rowfocuschanged", {Arg(Value(report_->GetRow()))});
}

int DataWindow::ScrollToRow(long row) {
    long n = report_->RowCount();
    if (n == 0) return -1;
    // A row beyond either end is moved to the nearest one: of 10 rows, 0 becomes 1 and 99 becomes
    // 10. Only an empty report gives -1.
    row = std::clamp<long>(row, 1, n);
    view_->ensure_row_visible(row);
    long old = report_->GetRow();
    report_->SetRow(row);
    if (row != old) raise_row_focus(old);
    return 1;
}

long DataWindow::ScrollNextPage() {
    long n = report_->RowCount();
    if (n == 0) return -1;
    // The top row is noted first and read again after the move, because the view decides where it
    // really lands. With row 1 on top and 20 rows to a screen, row 21 is asked for.
    const long before = view_->top_row();
    if (view_->preview()) {
        view_->show_page(view_->current_page() + 1);
    } else {
        view_->set_top_row(before + view_->rows_per_screen());
    }
    long top = view_->top_row();
    // At the end (or the start) nothing moves, and the current row stays.
    if (top == before) return top;
    long old = report_->GetRow();
    // After a real move the new top row becomes the current row, and its number is the result.
    report_->SetRow(top);
    if (top != old) raise_row_focus(old);
    return top;
}

long DataWindow::ScrollPriorPage() {
    long n = report_->RowCount();
    if (n == 0) return -1;
    const long before = view_->top_row();
    if (view_->preview()) {
        view_->show_page(view_->current_page() - 1);
    } else {
        // The row asked for can lie below 1, for example 5 - 20 = -15; the code goes on with the
        // top row the view reports afterwards.
        view_->set_top_row(before - view_->rows_per_screen());
    }
    long top = view_->top_row();
    // At the end (or the start) nothing moves, and the current row stays.
    if (top == before) return top;
    long old = report_->GetRow();
    report_->SetRow(top);
    if (top != old) raise_row_focus(old);
    return top;
}

int DataWindow::SelectRow(long row, bool select) {
    return report_->SelectRow(row, select);
}
bool DataWindow::IsSelected(long row) const {
    return report_->IsSelected(row);
}

int DataWindow::SetRedraw(bool redraw) {
    // Calls do not nest: after any number of calls with false, a single true turns drawing on
    // again.
    if (redraw == redraw_) return 1;
    redraw_ = redraw;
    view_->setUpdatesEnabled(redraw);
    if (redraw) {
        // Catches up on property and data changes that report_changed did not draw in the
        // meantime.
        apply_view_properties();
        view_->invalidate();
    }
    return 1;
}

// ---- sort and filter -----------------------------------------------------------

int DataWindow::ask_criteria(bool sort) {
    // Without a report there is nothing to sort or filter: no dialog.
    if (!report_->has_definition()) return -1;
    // The dialog starts with the criteria now in force and offers the column names as choices.
    AskRequest req;
    req.kind = sort ? "sort" : "filter";
    req.title = sort ? "Specify Sort Columns" : "Specify Filter";
    req.fields["criteria"] =
        sort ? report_->definition().source.sort : report_->definition().source.filter;
    for (const auto& c : report_->definition().columns) req.choices.push_back(c.name);
    AskAnswer a = Ask(req);
    if (a.result != 1) return -1;  // cancelled: nothing changes
    std::string criteria = a.fields["criteria"];
    // This only hands the criteria to the engine; reordering or filtering the rows is left to Sort
    // and Filter. When they are refused, the user sees the engine's own words, or a general
    // sentence if it gave none.
    int r = sort ? report_->SetSort(criteria) : report_->SetFilter(criteria);
    if (r != 1) {
        MessageBox(req.title,
                   report_->status().text.empty()
                       ? "The " + std::string(sort ? "sort" : "filter") + " criteria are not valid."
                       : report_->status().text,
                   Icon::StopSign);
    }
    return r;
}

int DataWindow::SetSort(const std::optional<std::string>& criteria) {
    // No value at all means ask the user; an empty string is a value and goes to the engine as it
    // is.
    if (!criteria) return ask_criteria(true);
    return report_->SetSort(criteria);
}

int DataWindow::Sort() {
    PointerScope busy;
    int r = report_->Sort();
    view_->invalidate();
    return r;
}

int DataWindow::SetFilter(const std::optional<std::string>& criteria) {
    if (!criteria) return ask_criteria(false);
    return report_->SetFilter(criteria);
}

int DataWindow::Filter() {
    PointerScope busy;
    int r = report_->Filter();
    view_->invalidate();
    // The number of rows may have changed, so the view is told to settle on its top row again.
    // With no rows left there is none to set.
    if (report_->RowCount() > 0) view_->set_top_row(view_->top_row());
    return r;
}

// ---- crosstab -------------------------------------------------------------------

int DataWindow::CrosstabDialog() {
    // The result is -1 without a crosstab or when the engine refuses the new one, 0 when the user
    // cancels and 1 when it was changed.
    if (!report_->crosstab_built()) return -1;
    const rt::report::CrosstabDef current = report_->definition().crosstab;
    AskRequest req;
    req.kind = "crosstab";
    req.title = "Crosstab Definition";
    req.choices = report_->crosstab_sources();
    req.lists["columns"] = current.columns;
    req.lists["rows"] = current.rows;
    req.lists["values"] = current.values;
    AskAnswer a = Ask(req);
    if (a.result != 1) return 0;
    // Starts from the present definition, so a list missing from the answer, and whatever the
    // dialog does not ask about, stays as it was. A list that is present but empty does replace
    // the old one.
    rt::report::CrosstabDef chosen = current;
    auto take = [&](const char* name, std::vector<std::string>& into) {
        auto it = a.lists.find(name);
        if (it != a.lists.end()) into = it->second;
    };
    take("columns", chosen.columns);
    take("rows", chosen.rows);
    take("values", chosen.values);
    int r;
    {
        // The block ends the busy pointer before a message box may open.
        PointerScope busy;
        r = report_->SetCrosstab(chosen);
    }
    if (r != 1) {
        MessageBox("Crosstab", report_->status().text, Icon::StopSign);
        return -1;
    }
    view_->invalidate();
    return 1;
}

// ---- printing and saving ------------------------------------------------------

int DataWindow::Print() {
    if (!report_->has_definition()) return -1;
    PointerScope busy;
    PrintTarget target;
    std::string name = report_->definition().print.document_name;
    // A report without a document name is opened on the target as "report", while the print job
    // gets the name as it stands, even when empty.
    if (!target.open(name.empty() ? "report" : name)) return -1;
    rt::report::PrintJob job;
    if (job.PrintOpen(target.device(), name) != 1) return -1;
    int r = job.PrintDataWindow(*report_);
    // The job is closed even when printing the report failed, and a failed close turns a good
    // result into -1.
    if (job.PrintClose() != 1) r = -1;
    target.finish();
    // Asked for after finish, and shown only when the control sits in a window.
    if (r == 1 && window()) window()->SetMicroHelp(target.where());
    return r == 1 ? 1 : -1;
}

int DataWindow::PrintSetup() {
    return rt::PrintSetup();
}

namespace {

struct FormatName {
    const char* name;
    SaveAsType type;
};
// These names are both the choices in the Save As dialog and the words its answer is matched
// against.
constexpr FormatName kFormats[] = {
    {"CSV", SaveAsType::CSV},     {"Text", SaveAsType::Text}, {"HTML", SaveAsType::HTML},
    {"Excel", SaveAsType::Excel}, {"PDF", SaveAsType::PDF},   {"PSR", SaveAsType::ReportFile},
};

}  // namespace

// Gives 0 when the user cancels or declines to replace a file, and -1 for a missing report, an
// unusable answer or a failed save.
int DataWindow::SaveAs() {
    if (!report_->has_definition()) return -1;
    AskRequest req;
    req.kind = "saveas";
    req.title = "Save As";
    req.fields = {{"filename", ""}, {"format", "CSV"}, {"headings", "yes"}};
    for (const auto& f : kFormats) req.choices.push_back(f.name);
    AskAnswer a = Ask(req);
    if (a.result != 1) return 0;
    std::string path = Trim(a.fields["filename"]);
    if (path.empty()) {
        MessageBox("Save As", "Please enter a file name.", Icon::Exclamation);
        return -1;
    }
    std::string format = a.fields.count("format") ? a.fields["format"] : "CSV";
    SaveAsType type = SaveAsType::CSV;
    bool known = false;
    for (const auto& f : kFormats)
        if (same_name(format, f.name)) type = f.type, known = true;
    // The extension is consulted only when the format name is unknown; a known name wins, so CSV
    // chosen for a path ending in .pdf writes CSV.
    if (!known && !rt::report::save_type_from_extension(path, type)) {
        MessageBox("Save As", "Unknown file format " + format + ".", Icon::Exclamation);
        return -1;
    }
    // Asked last, so nobody has to decide about replacing a file for a save that would be turned
    // down anyway.
    if (!confirm_replace("Save As", path)) return 0;
    // Headings are on unless the answer is NO, 0 or FALSE in any case and with blanks around it; a
    // missing answer means yes.
    std::string headings = a.fields.count("headings") ? Upper(Trim(a.fields["headings"])) : "YES";
    return SaveAs(path, type, headings != "NO" && headings != "0" && headings != "FALSE");
}

int DataWindow::SaveAs(const std::string& path, SaveAsType type, bool headings) {
    PointerScope busy;
    // The engine writes beside the target and replaces it only when the
    // whole file is written, so a failed save keeps an older file.
    std::string detail;
    auto result = rt::report::save_as(*report_, path, type, headings, &detail);
    if (result == rt::report::SaveResult::Success) return 1;
    if (result == rt::report::SaveResult::NoReport) detail = "there is no report to save";
    // The reason arrives without a closing full stop, so it is added here: "... saved to a.csv: No
    // space left on device."
    MessageBox(
        "Save As",
        "The report could not be saved to " + path + (detail.empty() ? "" : ": " + detail) + ".",
        Icon::StopSign);
    return -1;
}

// Cancelling leaves the criteria as they were, and the sort then runs with those; the result is
// that of Sort alone. FilterDialog follows the same pattern.
int DataWindow::SortDialog() {
    SetSort(std::nullopt);
    return Sort();
}

int DataWindow::FilterDialog() {
    SetFilter(std::nullopt);
    return Filter();
}

void DataWindow::PreviewAsMarked(const Window& w, std::string_view item) {
    // Without a menu there is no mark to read, and the preview stays as it is.
    if (!w.menu()) return;
    Modify(w.MenuChecked(item) ? "DataWindow.Print.Preview = Yes"
                               : "DataWindow.Print.Preview = No");
}

// The first marked item in the list wins, and with none marked the zoom is left alone. An item of
// 75 percent sets "DataWindow.Print.Preview.Zoom = 75".
void DataWindow::ZoomAsMarked(const Window& w, std::initializer_list<ZoomItem> items) {
    for (const ZoomItem& z : items)
        if (w.MenuChecked(z.item)) {
            Modify("DataWindow.Print.Preview.Zoom = " + std::to_string(z.percent));
            return;
        }
}

int DataWindow::SaveAsReportFile(const std::string& title, const std::string& extension,
                                 const std::string& filter) {
    std::string docname, named;
    const int chosen = GetFileSaveName(title, docname, named, extension, filter);
    // Any result other than 1 goes back to the caller unchanged, and nothing is saved.
    if (chosen != 1) return chosen;
    return SaveAs(docname, SaveAsType::ReportFile, true);
}

// ---- control properties ---------------------------------------------------------

void DataWindow::HScrollBar(bool on) {
    hscroll_ = on;
    // On means the bar appears when the content needs it, not that it is permanently shown.
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DataWindow::VScrollBar(bool on) {
    vscroll_ = on;
    view_->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DataWindow::LiveScroll(bool on) {
    live_scroll_ = on;
    // Without live scrolling the rows move when the thumb is let go.
    view_->verticalScrollBar()->setTracking(on);
    view_->horizontalScrollBar()->setTracking(on);
}

void DataWindow::TitleBar(bool on) {
    title_bar_ = on;
    title_label(this)->setVisible(on);
}

void DataWindow::Title(const std::string& t) {
    title_ = t;
    title_label(this)->setText(QString::fromStdString(t));
}

void DataWindow::Border(bool on) {
    border_ = on;
    // Applies the remembered style again, so switching the border off and on brings back the same
    // look.
    BorderStyle(border_style_);
}

void DataWindow::BorderStyle(rt::BorderStyle s) {
    // Stored even while the border is off, when the frame itself is drawn without one.
    border_style_ = s;
    QFrame* f = frame_of(this);
    if (!border_ || s == rt::BorderStyle::None) {
        f->setFrameStyle(QFrame::NoFrame);
        return;
    }
    switch (s) {
        case rt::BorderStyle::Box:
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            break;
        case rt::BorderStyle::ShadowBox:
            f->setFrameStyle(QFrame::Box | QFrame::Raised);
            break;
        case rt::BorderStyle::Raised:
            f->setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
        case rt::BorderStyle::Lowered:
            f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        case rt::BorderStyle::None:
            break;
    }
}

// ---- the user's gestures -------------------------------------------------------

namespace {

// The column object that shows data column `col` (1-based); -1 when none.
int column_object(const rt::report::Report& r, int col) {
    // Columns count from 1 but the objects and the returned index from 0, which is why "none" is
    // -1 and not 0. When several objects show the column, the first is taken.
    if (col < 1 || col > r.ColumnCount()) return -1;
    const auto& d = r.definition();
    const std::string& name = d.columns[col - 1].name;
    for (int oi = 0; oi < static_cast<int>(d.objects.size()); ++oi)
        if (d.objects[oi].kind == rt::report::ObjectKind::Column &&
            same_name(d.objects[oi].column, name))
            return oi;
    return -1;
}

// A column takes the focus only while it has a place in the tab order.
bool takes_focus(const rt::report::Report& r, int col) {
    int oi = column_object(r, col);
    // The index is tested first, so a column that no object shows is refused before objects is
    // read.
    return oi >= 0 && r.definition().objects[oi].tab_sequence > 0;
}

}  // namespace

// Inside a window the control must be usable; a control without a window accepts the click. The
// result says whether the click hit an existing row, judged before any event handler could change
// the rows.
bool DataWindow::click_cell(long row, int col, bool dbl) {
    if (window() && !usable()) return false;
    const char* event = dbl ? "doubleclicked" : "clicked";
    bool in_cell = row >= 1 && row <= report_->RowCount();
    run_action([&] {
        std::string name;
        if (in_cell) {
            long old = report_->GetRow();
            // The row, then the column, then scrolling, then rowfocuschanged: by the time the
            // click event is raised, its handler finds the new position in place.
            report_->SetRow(row);
            // A column outside the tab order does not become current, yet the event still carries
            // its name.
            if (takes_focus(*report_, col)) report_->SetColumn(col);
            view_->ensure_row_visible(row);
            if (row != old) raise_row_focus(old);
            if (col >= 1 && col <= report_->ColumnCount())
                name = report_->definition().columns[col - 1].name;
        }
        // A click outside the rows is still announced, with row 0 and an empty column name.
        TriggerEvent(event, {Arg(Value(in_cell ? row : 0L)), Arg(Value(name))});
    });
    return in_cell;
}

bool DataWindow::user_row_key(RowKey key) {
    if (window() && !usable()) return false;
    const long n = report_->RowCount();
    if (n == 0) return false;
    run_action([&] {
        // A current row of 0 counts as row 1. The steps below need no limits of their own, because
        // ScrollToRow clamps: Down on row 10 of 10 asks for 11, stays on 10 and raises no event.
        const long row = std::max(1L, report_->GetRow());
        switch (key) {
            case RowKey::Up:
                ScrollToRow(row - 1);
                break;
            case RowKey::Down:
                ScrollToRow(row + 1);
                break;
            case RowKey::Home:
                ScrollToRow(1);
                break;
            case RowKey::End:
                ScrollToRow(n);
                break;
            case RowKey::PageUp:
                ScrollPriorPage();
                break;
            case RowKey::PageDown:
                ScrollNextPage();
                break;
        }
    });
    return true;
}

// Stricter than click_cell: a position outside the cells is refused without any event.
bool DataWindow::user_click_cell(long row, int col) {
    if (row < 1 || row > report_->RowCount() || col < 1 || col > report_->ColumnCount())
        return false;
    return click_cell(row, col, false);
}

bool DataWindow::user_click_cell(long row, const std::string& col) {
    // The number found for the name passes the same range check, so one outside 1 to ColumnCount
    // is refused.
    return user_click_cell(row, report_->column_number(col));
}

bool DataWindow::user_double_click_cell(long row, int col) {
    if (row < 1 || row > report_->RowCount() || col < 1 || col > report_->ColumnCount())
        return false;
    // A double click is preceded by a single one, so clicked is raised before doubleclicked, and
    // the second call finds the row already current.
    click_cell(row, col, false);
    return click_cell(row, col, true);
}

bool DataWindow::user_edit_cell(long row, int col, const std::string& text) {
    // Editing begins with a real click, so the row and column move and clicked is raised even if
    // the column then turns out not to accept typing.
    if (!user_click_cell(row, col)) return false;
    // Only a column in the tab order that is not protected in this row can
    // be typed into.
    int oi = column_object(*report_, col);
    // takes_focus comes first because it rules out an index of -1 before object_property uses it.
    // Protection is asked for this row, since it can differ from row to row.
    if (!takes_focus(*report_, col) || report_->object_property(oi, "protect", row).to_int() != 0)
        return false;
    // The text is offered to the engine first, so itemchanged is raised only for an accepted
    // value, and its handler already reads the new one from the report.
    if (report_->SetItem(row, col, Value(text)) != 1) return false;
    std::string name = report_->definition().columns[col - 1].name;
    run_action([&] {
        TriggerEvent("itemchanged", {Arg(Value(row)), Arg(Value(name)), Arg(Value(text))});
    });
    return true;
}

// ---- view state -------------------------------------------------------------------

QAbstractScrollArea* DataWindow::view() const {
    return view_;
}
bool DataWindow::preview() const {
    return view_->preview();
}
int DataWindow::zoom() const {
    return view_->zoom();
}
long DataWindow::top_row() const {
    return view_->top_row();
}
long DataWindow::rows_per_screen() const {
    return view_->rows_per_screen();
}
int DataWindow::preview_page() const {
    // Counts from 0, like the page that Retrieve shows first.
    return view_->current_page();
}
int DataWindow::page_count() const {
    return view_->page_count();
}

}  // namespace rt
