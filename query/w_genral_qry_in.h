#pragma once
// The query builder: the user picks dictionary fields, writes condition
// lines and a sort field, and Generate assembles one SELECT that the result
// window shows.

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"

namespace rt::db {
class Transaction;
}

namespace telv_qry {

class w_genral_qry_in : public rt::Window {
  public:
    w_genral_qry_in();

    // Visible controls.
    rt::StaticText *st_9, *st_11, *st_10, *st_8, *st_1, *st_2, *st_3, *st_5, *st_mess;
    rt::ListBox *lb_1, *lb_2, *lb_cond;
    rt::CommandButton *cb_move, *cb_remove, *cb_removeall;
    rt::DropDownListBox *ddlb_field, *ddlb_op, *ddlb_srtby;
    rt::SingleLineEdit* sle_value;
    rt::GroupBox *gb_3, *gb_4;
    rt::CommandButton *cb_and, *cb_or, *cb_not, *cb_delete, *cb_par1, *cb_par2;
    rt::PictureButton *pb_first, *pb_prior, *pb_next, *pb_last;
    rt::CommandButton *cb_gen1, *cb_new, *cb_1;
    rt::RadioButton *rb_srtasc, *rb_srtdsc;
    rt::MultiLineEdit* mle_desc;
    rt::Line *ln_15a, *ln_15, *ln_17, *ln_16, *ln_5, *ln_6, *ln_18;

    // Controls that are never shown.
    rt::ListBox *lb_3, *lb_filename;
    rt::CommandButton *cb_4, *cb_append, *cb_update, *cb_next, *cb_prev, *cb_5;
    rt::MultiLineEdit* mle_1;
    rt::DropDownListBox *ddlb_1, *ddlb_2;
    rt::SingleLineEdit *sle_1, *sle_2;
    rt::StaticText* st_4;
    rt::RadioButton* rb_2;
    rt::GroupBox* gb_2;

    // The academic-year filter and Delete's position.
    int yr_flag = 0;
    std::string yr_value;
    int curpos = 0;

  private:
    // The condition list's arrow buttons.
    enum class Step { First, Prior, Next, Last };

    void wire_events();

    void load_labels();
    void show_description();
    void add_field();
    void remove_field();
    void remove_all_fields();
    void enable_field_dependants(bool on);

    void add_condition();
    void table_step();
    void line_step();
    // The table, column and type of a field label (derived variables: the
    // work table).
    void field_of(const std::string& label, std::string& table, std::string& column,
                  std::string& type);
    void append_fragment(const std::string& display, const std::string& sql);
    void connector(const std::string& display, const std::string& sql);
    void parenthesis(const std::string& display, const std::string& sql);
    void navigate(Step which);
    void delete_condition();

    void generate();
    void refresh();
};

}  // namespace telv_qry
