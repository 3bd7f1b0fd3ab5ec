#include "query/w_genral_qry_out.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QToolBar>
#include <QWidget>
#include <optional>
#include <string>

#include "query/query_text.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"

namespace telv_qry {

namespace {

constexpr const char* kAnalysisCaption = "D I R U 2 0 0 1 - A n a l y s i s";

rt::StaticText* status_text(rt::StaticText* st, int x, int y, int w, int h, const char* text) {
    st->Move(x, y);
    st->Resize(w, h);
    st->Text(text);
    st->Enabled(false);
    QFont font;
    // Where the designed face is missing, one of the same metrics.
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);  // 8 points on the 96-dpi screens the layout was drawn for
    font.setWeight(QFont::Normal);
    st->widget()->setFont(font);
    // Disabled only to keep the focus away: drawn in the window-text colour
    // all the same, so the count and time stay legible on the grey.
    QPalette p = st->widget()->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText,
               p.color(QPalette::Active, QPalette::WindowText));
    st->widget()->setPalette(p);
    return st;
}

}  // namespace

w_genral_qry_out::w_genral_qry_out() {
    Title("General Query Result...");
    set_window_type(rt::WindowType::MdiHelp);
    MenuName("m_result");
    Move(417, 213);
    Resize(2926, 1917);
    MinBox(false);
    MaxBox(false);
    Resizable(false);
    if (QWidget* c = client()) {
        QPalette p = c->palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        c->setPalette(p);
        c->setAutoFillBackground(true);
    }

    st_3 = status_text(add<rt::StaticText>("st_3"), 2090, 1585, 773, 73, "Time Elapsed :- ");
    if (auto* label = qobject_cast<QLabel*>(st_3->widget()))
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    st_1 = status_text(add<rt::StaticText>("st_1"), 37, 1585, 581, 73, "Total Records :- ");
    dw_1 = add<rt::DataWindow>("dw_1");
    dw_1->Move(37, 129);
    dw_1->Resize(2826, 1445);
    dw_1->BorderStyle(rt::BorderStyle::Lowered);
    dw_1->HScrollBar(true);
    dw_1->VScrollBar(true);
    dw_1->LiveScroll(true);
    // The layout leaves the top of the client area to the toolbar, which the
    // runtime sets above the client area instead: the window grows by the
    // toolbar so the count and time below the report stay in view.
    int toolbar = 0;
    for (const QToolBar* tb : widget()->findChildren<QToolBar*>())
        toolbar += tb->sizeHint().height();
    widget()->setFixedSize(widget()->width(), widget()->height() + toolbar);

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        PostEvent("Ue_PostOpen");
    });
    on("ue_postopen", [this] { load(); });
    on("ue_sort", [this] {
        dw_1->SetSort(std::nullopt);
        dw_1->Sort();
    });
    on("ue_filter", [this] {
        dw_1->SetFilter(std::nullopt);
        dw_1->Filter();
    });
    on("ue_print", [this] { dw_1->Print(); });
    on("ue_preview", [this] { preview(); });
    on("ue_zoom", [this] { zoom(); });
    on("ue_saveas", [this] { dw_1->SaveAs(); });
    on("ue_savereport", [this] { save_report(); });
    on("ue_save_query", [this] { save_query(); });
    on("ue_showquery", [] { rt::MessageBox("Query", rt::globals().text("gdwselstatmt")); });
}

void w_genral_qry_out::load() {
    rt::SetPointer(rt::Pointer::HourGlass);
    const std::string select = rt::message().StringParm;
    rt::globals().set("gdwselstatmt", select);
    SetMicroHelp("Generating Report...");
    const long start_time = rt::CPU();
    const std::string presentation = rt::globals().text("present_style") + " " +
                                     rt::globals().text("present_border") + " " +
                                     rt::globals().text("present_color");

    rt::db::Transaction& tran = tran_orcl();
    std::string error1;
    const std::string syntax = rt::report::SyntaxFromSQL(tran, select, presentation, error1);
    std::string create_error;
    const int code = dw_1->Create(syntax, create_error);
    if (code != 1) {
        // The generator's text says what is wrong with the SELECT; a definition
        // it made but the control refused has only the control's reason.
        rt::MessageBox("Query select Statement Creation Error",
                       error1.empty() ? create_error : error1);
        rt::Close(this);
        rt::SetPointer(rt::Pointer::Arrow);
        return;
    }
    // A window that loads a new text keeps its menu's marks, while a new
    // definition starts in the normal view: bring the report back to what
    // the marks say. A newly opened window has no marks, so nothing happens.
    if (checked("m_printpreview")) preview();
    zoom();
    dw_1->SetTransObject(tran);
    dw_1->Retrieve();
    const long nbrrows = dw_1->RowCount();
    if (nbrrows == 0) {
        rt::SetPointer(rt::Pointer::Arrow);
        rt::MessageBox("Message", "No records availabe for this Condition");
        rt::Close(this);
        rt::SetPointer(rt::Pointer::Arrow);
        return;
    }
    st_1->Text("Total Records :- " + std::to_string(nbrrows));
    const long stop_time = rt::CPU();
    st_3->Text("Time Elapsed :- " + rt::number_to_text((stop_time - start_time) / 1000.0) +
               " Sec.");
    rt::SetPointer(rt::Pointer::Arrow);
}

bool w_genral_qry_out::checked(const char* item) const {
    const rt::MenuItem* it = menu() ? menu()->item(item) : nullptr;
    return it && it->Checked();
}

void w_genral_qry_out::preview() {
    if (!menu()) return;
    dw_1->Modify(checked("m_printpreview") ? "DataWindow.Print.Preview = Yes"
                                           : "DataWindow.Print.Preview = No");
}

void w_genral_qry_out::zoom() {
    static constexpr std::pair<const char*, const char*> kZoom[] = {
        {"m_25%", "DataWindow.Print.Preview.Zoom = 25"},
        {"m_50%", "DataWindow.Print.Preview.Zoom = 50"},
        {"m_normal", "DataWindow.Print.Preview.Zoom = 100"},
        {"m_300%", "DataWindow.Print.Preview.Zoom = 300"},
    };
    for (const auto& [item, property] : kZoom)
        if (checked(item)) {
            dw_1->Modify(property);
            return;
        }
}

void w_genral_qry_out::save_report() {
    std::string docname, named;
    if (rt::GetFileSaveName("Save Report in KAVO format...", docname, named, "PSR",
                            "KAVO Report (*.PSR),*.PSR") != 1)
        return;
    dw_1->SaveAs(docname, rt::report::SaveAsType::ReportFile, true);
}

void w_genral_qry_out::save_query() {
    const QueryParts parts = split_query(rt::globals().text("gdwselstatmt"));
    rt::db::Transaction& tran = tran_orcl();

    rt::Value last_qryid;
    tran.SelectInto("Select Max ( Qry_Id ) From Kavo2k_CustomQry ", {}, {&last_qryid});
    long new_qryid = 5001;
    if (tran.SQLCode == 0 && !last_qryid.is_null() && last_qryid.to_int() > 5000)
        new_qryid = static_cast<long>(last_qryid.to_int()) + 1;
    const std::string qry_desc = "User definded Query " + std::to_string(new_qryid);

    tran.ExecuteImmediate(
        "Insert Into Kavo2k_CustomQry ( QRY_ID ,QRY_DESC ,QRY_STATMNT ,QRY_COND ) VALUES ( ?, ?, "
        "?, ? )",
        {rt::Value(static_cast<int64_t>(new_qryid)), rt::Value(qry_desc),
         rt::Value(parts.statement), rt::Value(parts.condition)});
    if (tran.SQLCode != 0) {
        rt::MessageBox(kAnalysisCaption, "Error in inserting new Query Id. " + tran.SQLErrText);
        return;
    }
    tran.Commit();
    if (tran.SQLCode != 0) {
        rt::MessageBox(kAnalysisCaption, "Error in generating new Query Id. " + tran.SQLErrText);
        return;
    }
    rt::MessageBox(kAnalysisCaption, "New Query generated as \"" + qry_desc + "\"");
}

}  // namespace telv_qry
