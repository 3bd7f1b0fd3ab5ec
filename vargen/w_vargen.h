#pragma once
// The variable-generation window: fixed to one level of the school hierarchy
// when it opens, it seeds the level table, lets the user build an expression
// over dictionary fields with a keypad and a field picker, and computes one
// of the level table's twenty variables for every row with one UPDATE.

#include <cstdint>
#include <string>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"
#include "vargen/vargen_text.h"

namespace telv_var {

class w_vargen : public rt::Window {
  public:
    w_vargen();

    rt::StaticText *st_1, *st_2, *st_3, *st_mess;
    rt::DropDownListBox* ddlb_1;
    rt::SingleLineEdit *sle_desc, *sle_2;
    rt::CommandButton* cb_23;
    rt::ListBox *lb_1, *lb_filename, *lb_2;
    rt::GroupBox *gb_2, *gb_1, *gb_3;
    rt::MultiLineEdit* mle_1;
    rt::CommandButton *cb_22, *cb_20, *cb_19, *cb_21, *cb_result, *cb_24;
    rt::DataWindow* dw_2;

    // 1 district, 2 block, 3 school, 4 cluster, 0 none; set when it opens.
    int16_t ilevel = 0;

  private:
    void wire_keypad();

    void open_level();
    void prepare();
    void post_open();

    void key(const char* text, int display);
    void pick_field();
    void select_field();
    void record(rt::ListBox* list, const std::string& item);
    void insert(rt::Control* edit, const std::string& text);
    void fill_names();
    void show_description();

    void check();
    // The columns of the picked tables, from the catalogue.
    TableColumns picked_columns();
    void generate(const Level& level);
    void clear();
    void result();
    void save();
    void show_result(const std::string& select);
};

}  // namespace telv_var
