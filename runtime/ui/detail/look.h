#pragma once
// The look's properties in the toolkit's terms, for the ui tier's sources
// (the report control's frame among them).

#include <QColor>

#include "runtime/ui/look.h"

class QFrame;

namespace rt::detail {

QColor to_qcolor(Color c);
void apply_border(QFrame* f, BorderStyle s);

}  // namespace rt::detail
