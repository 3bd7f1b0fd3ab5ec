#pragma once
// The register window of saved result tables: lists them and drops the one
// chosen together with its register row.
#include <cstdint>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class sample1 : public rt::Window {
  public:
    sample1();
    rt::ListBox* lb_1;
    rt::CommandButton* cb_1;

  private:
    void list();
    void drop();
};

}  // namespace telva_win
