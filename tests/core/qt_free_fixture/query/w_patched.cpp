// A window that patches its look through Qt: the check must name both lines.
#include <QLabel>

void patch(rt::StaticText* st) {
    qobject_cast<QLabel*>(st->widget())->setFrameStyle(0);
}
