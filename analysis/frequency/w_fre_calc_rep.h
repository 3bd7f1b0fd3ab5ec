#pragma once
// The frequency report window: shows the result table that a result
// description names (one-way or two-way), prints it and closes.

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_fre_calc_rep : public rt::Window {
  public:
    w_fre_calc_rep();
    rt::DataWindow* dw_1;
    rt::CommandButton* cb_prn;
    rt::CommandButton* cb_ok;

  private:
    void show(const std::string& d);
};

}  // namespace telva_win
