#pragma once
// The pivot-window menu m_pivot: the report commands of the pivot window,
// handed to it as named events, plus the crosstab dialog. Print preview and
// zoom state are the check marks of this instance's items.

#include "runtime/ui/menu.h"

namespace telvane {

class m_pivot : public rt::Menu {
  public:
    m_pivot();
    ~m_pivot() override;
};

// Makes m_pivot known to the runtime by name.
void register_pivot_menu();

}  // namespace telvane
