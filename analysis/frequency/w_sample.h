#pragma once
// The name dialog of saved result tables, and the register window that
// lists and drops them.

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace telva_win {

class w_sample : public rt::Window {
  public:
    w_sample();
    rt::SingleLineEdit* sle_1;
    rt::CommandButton* cb_ok;

  private:
    void ok();
};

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
