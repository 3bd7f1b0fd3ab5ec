#pragma once
// The frame menu m_rerarozi: the main menu that the host's frame carries.

#include "runtime/ui/menu.h"

namespace telvane {

class m_rerarozi : public rt::Menu {
  public:
    m_rerarozi();
    ~m_rerarozi() override;
};

}  // namespace telvane
