#pragma once
// The result-window menu m_result: report commands that it hands, as named
// events, to the window that carries it. Print preview and zoom state are
// the check marks of this instance's items.

#include "runtime/ui/menu.h"

namespace telvane {

class m_result : public rt::Menu {
  public:
    m_result();
    ~m_result() override;
};

// Makes m_result known to the runtime by name.
void register_result_menu();

}  // namespace telvane
