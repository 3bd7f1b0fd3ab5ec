#pragma once
// The drop-down list's widget: the control base sizes it (its layout height
// includes the open list), the drop-down list control makes it.

#include <QComboBox>

namespace rt::detail {

class DropDownWidget : public QComboBox {
  public:
    DropDownWidget();
    int list_height = 0;  // pixels the layout leaves below the closed box

    void showPopup() override;
};

}  // namespace rt::detail
