#pragma once
// The custom-query window: lists the pre-defined and user-defined stored
// queries, the cross-tabulated and the supplementary reports on four tabs,
// shows the statement, condition and grouping of the one in focus, and hands
// the combined statement with the chosen presentation to a new result window
// at every Show. It also deletes user-defined queries.

#include <cstdint>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telv_cst {

class w_customquery : public rt::Window {
  public:
    w_customquery();

    rt::Tab* tab_1;
    rt::DataWindow* dw_report;
    rt::DropDownListBox* ddlb_style;
    rt::DropDownListBox* ddlb_border;
    rt::DropDownListBox* ddlb_color;
    rt::CheckBox* cbx_statement;
    rt::MultiLineEdit* mle_statement;
    rt::CheckBox* cbx_cond;
    rt::MultiLineEdit* mle_cond;
    rt::CheckBox* cbx_group;
    rt::MultiLineEdit* mle_group;
    rt::CommandButton* cb_show;
    rt::CommandButton* cb_delete;
    rt::CommandButton* cb_print;
    rt::CommandButton* cb_close;

  private:
    void postopen();
    void tab_clicked(int index);
    void row_focus_changed(const rt::Value& currentrow);
    void delete_query();
    void execute();
    void execute_pivot();
    // Retrieves the list, and takes up its first row when the control did
    // not announce a new current row (its row was 1 before and after).
    void retrieve(std::initializer_list<rt::Value> args);

    int16_t iinew_index = 0;
    int16_t tqryid = 0;
    std::string tqry_desc, tqry_statmnt, tqry_cond, tqry_group;
    std::string dwname;
    int16_t iqstyle = 1, iqborder = 4, iqcolor = 0;
    long row_notices_ = 0;  // row-focus notifications seen, to tell whether one came
};

}  // namespace telv_cst
