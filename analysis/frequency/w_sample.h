#pragma once
// The name dialog of saved result tables: a new table name, checked against
// the tables the database already holds.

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

}  // namespace telva_win
