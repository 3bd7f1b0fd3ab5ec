#pragma once
// The pivot window: lists the stored pivot definitions, shows the crosstab
// report that the chosen one names, and answers the report commands of its
// menu m_pivot.

#include <cstdint>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telv_pvt {

class w_pivot : public rt::Window {
  public:
    w_pivot();

    rt::DropDownListBox* ddlb_1;
    rt::DataWindow* dw_pivot;
    rt::GroupBox* gb_1;

    // The number of the chosen pivot definition; 0 until a choice is made.
    int16_t ipivot_no = 0;

  private:
    void list_pivots();
    void choose_pivot();
    void call_pivot();
    void preview();
    void zoom();
    void save_report();
};

}  // namespace telv_pvt
