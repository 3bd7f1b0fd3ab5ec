#pragma once
// The result window: turns a SELECT text into an on-screen report, shows the
// row count and the processor time it took, and answers the report commands
// of its menu m_result.

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telv_qry {

class w_genral_qry_out : public rt::Window {
  public:
    w_genral_qry_out();

    rt::StaticText* st_3;  // elapsed time
    rt::StaticText* st_1;  // row count
    rt::DataWindow* dw_1;

  private:
    void load();
    void preview();
    void zoom();
    void save_report();
    void save_query();
};

}  // namespace telv_qry
