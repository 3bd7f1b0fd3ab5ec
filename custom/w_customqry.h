#pragma once
// The stored-query runner: lists every stored query by number and
// description, runs the chosen one into a grid of its own, and sorts,
// filters, prints, exports or deletes it through an action list.

#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telv_cst {

class w_customqry : public rt::Window {
  public:
    w_customqry();

    rt::ListBox* lb_qryname;
    rt::DropDownListBox* ddlb_action;
    rt::CommandButton* cb_1;
    rt::CommandButton* cb_close;
    rt::DataWindow* dw_result;
    rt::StaticText* st_mess;
    rt::MultiLineEdit* mle_1;     // the statement handed to the generator
    rt::MultiLineEdit* mle_cond;  // the condition of the chosen query

  private:
    void postopen();
    void choose_query();
    void run_action(int action);
    void execute();
    void ask_then(const char* question, int (rt::DataWindow::*act)());
    void delete_query();

    int iiaction = 0;
    std::string tqry_statmnt, tqry_cond, tqry_group;
};

}  // namespace telv_cst
