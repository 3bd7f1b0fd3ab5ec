#pragma once
// Percentile: a percentile of a frequency table shown in a grid, from a
// base column that labels the classes and a frequency column.

#include <string>
#include <vector>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_per : public rt::Window {
  public:
    w_per();

    rt::CommandButton* cb_res;
    rt::CommandButton* cb_cls;
    rt::DropDownListBox* ddlb_1;
    rt::ListBox* lb_1;
    rt::CommandButton* cb_ok;
    rt::DataWindow* dw_1;
    rt::DropDownListBox* ddlb_tbl;

    int16_t clmn_flg = 0;
    std::vector<std::string> val;
    std::string m_tbl_nam;

  private:
    void postopen();
    void choose_table();
    void choose_percentile();
    void take_column();
    bool take_base(const std::string& c_name, const std::string& c_type);
    bool take_frequency(const std::string& c_name, const std::string& c_type);
    void reset();
};

}  // namespace telva_win
