#pragma once
// The application object of the system and the names of its globals.

#include <array>

#include "runtime/ui/application.h"

namespace telvane {

// The string globals, all starting empty.
constexpr std::array<const char*, 8> kStringGlobals{
    "cnt_string",   "usr_name",      "usr_pass",       "gmodname",
    "gdwselstatmt", "present_style", "present_border", "present_color"};

// The object globals; they hold nothing until something creates the object.
constexpr std::array<const char*, 6> kObjectGlobals{"tran_orcl", "sqlca", "sqlda",
                                                    "sqlsa",     "error", "message"};

constexpr const char* kOracleDbms = "O72 ORACLE v7.2";

// The dynamic-SQL description area `sqlda`. Nothing in the system reads it;
// it exists because the system objects are created as a set.
struct DynamicDescriptionArea {
    int NumInputs = 0;
    int NumOutputs = 0;
};

// The application object. Events: create (system objects), open (creates
// tran_orcl from the connection globals and opens w_splash), systemerror
// (opens w_system_error), close (disconnects and destroys tran_orcl),
// destroy (destroys the system objects).
class vorn2000_telvane : public rt::Application {
  public:
    vorn2000_telvane();
};

// Registers the application class, the globals and the global functions.
void register_core();

}  // namespace telvane
