/*
 * Builds four modal Qt dialogs, each in a function that takes an AskRequest and returns an
 * AskAnswer, and registers them by kind in install_report_dialogs. A dialog fills its widgets from
 * the request's title, choices, fields or lists, runs, and reads the widgets back only when the
 * user accepted. After a cancel the AskAnswer goes back as constructed, with no field or list
 * filled in; result is set to 1 only on Ok. Each dialog lives on its function's stack and owns its
 * widgets as Qt children, so no widget outlives the call.
 */
#include "runtime/reportctl/report_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "runtime/report/crosstab.h"
#include "runtime/ui/dialogs.h"

namespace rt {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A name the request does not carry reads as the empty string, so the dialogs treat a missing
// field and an empty one alike.
std::string field(const AskRequest& r, const std::string& name) {
    auto it = r.fields.find(name);
    return it == r.fields.end() ? std::string() : it->second;
}

// Makes and wires the box, but the caller still has to put it in a layout. Ok ends exec() with
// Accepted and Cancel with Rejected, which is what the dialogs test before they read their
// widgets.
QDialogButtonBox* ok_cancel(QDialog& d) {
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return b;
}

// Sort: the columns on the left; double-click (or Add) moves one into the
// sort list, where its check box says ascending.
AskAnswer sort_dialog(const AskRequest& r) {
    QDialog d;
    d.setWindowTitle(q(r.title));
    auto* columns = new QListWidget(&d);
    for (const auto& c : r.choices) columns->addItem(q(c));
    auto* keys = new QListWidget(&d);
    auto add_key = [keys](const QString& name, bool ascending) {
        // Constructing the item with the list as parent appends it there and hands it to the list
        // to own.
        auto* it = new QListWidgetItem(name, keys);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // The check box is drawn only once the item has a check state, so it is set for descending
        // keys too.
        it->setCheckState(ascending ? Qt::Checked : Qt::Unchecked);
    };
    // Pre-fill from the present criteria: "name A, name2 D".
    for (const QString& part : q(field(r, "criteria")).split(',', Qt::SkipEmptyParts)) {
        // For "dept A, salary d" the parts give dept checked and salary unchecked, since the order
        // letter is compared in upper case. A name without a second word is ascending, and a blank
        // part is skipped.
        QStringList w = part.trimmed().split(' ', Qt::SkipEmptyParts);
        if (!w.isEmpty()) add_key(w[0], w.size() < 2 || w[1].toUpper() != "D");
    }
    auto* add = new QPushButton("&Add >", &d);
    auto* remove = new QPushButton("< &Remove", &d);
    // The handlers may capture locals by reference because they run only inside exec() below,
    // while this function's frame is still there.
    QObject::connect(add, &QPushButton::clicked, &d, [&] {
        if (auto* it = columns->currentItem()) add_key(it->text(), true);
    });
    QObject::connect(columns, &QListWidget::itemDoubleClicked, &d,
                     [&](QListWidgetItem* it) { add_key(it->text(), true); });
    // Deleting a list item takes it out of its list. With no current item the pointer is null and
    // delete does nothing.
    QObject::connect(remove, &QPushButton::clicked, &d, [&] { delete keys->currentItem(); });
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Columns:", &d));
    left->addWidget(columns);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Sort by (checked: ascending):", &d));
    right->addWidget(keys);
    lists->addLayout(left);
    lists->addLayout(buttons);
    lists->addLayout(right);
    auto* all = new QVBoxLayout(&d);
    all->addLayout(lists);
    all->addWidget(ok_cancel(d));
    AskAnswer a;
    if (d.exec() != QDialog::Accepted) return a;
    QStringList parts;
    // The order from top to bottom becomes the order of the sort: dept checked above salary
    // unchecked gives "dept A, salary D", the form the pre-fill reads. An emptied list gives an
    // empty string with result 1, which the caller can tell from a cancel.
    for (int i = 0; i < keys->count(); ++i)
        parts << keys->item(i)->text() + (keys->item(i)->checkState() == Qt::Checked ? " A" : " D");
    a.result = 1;
    a.fields["criteria"] = parts.join(", ").toStdString();
    return a;
}

// Filter: the expression typed in full; a column double-clicked is inserted.
AskAnswer filter_dialog(const AskRequest& r) {
    QDialog d;
    d.setWindowTitle(q(r.title));
    auto* text = new QPlainTextEdit(q(field(r, "criteria")), &d);
    auto* columns = new QListWidget(&d);
    for (const auto& c : r.choices) columns->addItem(q(c));
    // The name goes in at the text cursor and replaces the selection if there is one.
    QObject::connect(columns, &QListWidget::itemDoubleClicked, &d,
                     [text](QListWidgetItem* it) { text->insertPlainText(it->text()); });
    auto* all = new QVBoxLayout(&d);
    all->addWidget(new QLabel("Filter expression:", &d));
    all->addWidget(text);
    all->addWidget(new QLabel("Columns (double-click to insert):", &d));
    all->addWidget(columns);
    all->addWidget(ok_cancel(d));
    AskAnswer a;
    if (d.exec() != QDialog::Accepted) return a;
    a.result = 1;
    a.fields["criteria"] = text->toPlainText().toStdString();
    return a;
}

// The choices are the format names; file name, format and the headings flag travel both ways as
// strings in the fields. Nothing is written to disk here, the dialog only reports what was chosen.
AskAnswer saveas_dialog(const AskRequest& r) {
    QDialog d;
    d.setWindowTitle(q(r.title));
    auto* name = new QLineEdit(q(field(r, "filename")), &d);
    auto* browse = new QPushButton("&Browse...", &d);
    auto* format = new QComboBox(&d);
    for (const auto& c : r.choices) format->addItem(q(c));
    // The box is not editable, so this selects the entry with that text. A format that is not
    // among the choices leaves the first entry selected.
    format->setCurrentText(q(field(r, "format")));
    auto* headings = new QCheckBox("Include column &headings", &d);
    // Headings are on unless the field is exactly "no", so a request without the field starts with
    // the box ticked.
    headings->setChecked(field(r, "headings") != "no");
    QObject::connect(browse, &QPushButton::clicked, &d, [&] {
        // Replacing a file is asked once, for a typed name as for a browsed
        // one, when the report is saved.
        QString f = QFileDialog::getSaveFileName(&d, q(r.title), name->text(), QString(), nullptr,
                                                 QFileDialog::DontConfirmOverwrite);
        // An empty path means the file chooser was cancelled; the name typed so far then stays.
        if (!f.isEmpty()) name->setText(f);
    });
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(name, 1);
    file_row->addWidget(browse);
    auto* form = new QFormLayout;
    // A label of its own, so that its mnemonic reaches the edit (a row of a
    // layout has no buddy and would show the "&").
    auto* name_label = new QLabel("File &name:", &d);
    name_label->setBuddy(name);
    form->addRow(name_label, file_row);
    form->addRow("&Format:", format);
    // The empty label keeps the check box in line with the fields above it.
    form->addRow(QString(), headings);
    auto* all = new QVBoxLayout(&d);
    all->addLayout(form);
    all->addWidget(ok_cancel(d));
    AskAnswer a;
    if (d.exec() != QDialog::Accepted) return a;
    a.result = 1;
    a.fields["filename"] = name->text().toStdString();
    a.fields["format"] = format->currentText().toStdString();
    a.fields["headings"] = headings->isChecked() ? "yes" : "no";
    return a;
}

// Crosstab: the source columns on the left; each of the three lists on the
// right takes the source chosen (values as its sum or count); a double-click
// or Remove takes an entry off a list. A value shows as the report heads it
// ("Sum Of Totboys") and keeps its expression ("sum(totboys)") as its data,
// which the answer gives.
AskAnswer crosstab_dialog(const AskRequest& r) {
    QDialog d;
    d.setWindowTitle(q(r.title));
    auto* sources = new QListWidget(&d);
    sources->setObjectName("sources");
    for (const auto& c : r.choices) sources->addItem(q(c));
    auto* aggregate = new QComboBox(&d);
    aggregate->setObjectName("aggregate");
    aggregate->addItems({"Sum", "Count"});
    auto* left = new QVBoxLayout;
    // A label of its own with a buddy, so that its mnemonic shows underlined
    // and reaches the list.
    auto* sources_label = new QLabel("&Source columns:", &d);
    sources_label->setBuddy(sources);
    left->addWidget(sources_label);
    left->addWidget(sources, 1);
    auto* agg_row = new QHBoxLayout;
    auto* agg_label = new QLabel("Values &as:", &d);  // Alt+V is the Values button
    agg_label->setBuddy(aggregate);
    agg_row->addWidget(agg_label);
    agg_row->addWidget(aggregate, 1);
    left->addLayout(agg_row);
    auto* right = new QVBoxLayout;
    std::map<std::string, QListWidget*> lists;
    const std::pair<const char*, const char*> kinds[] = {
        {"columns", "&Columns"}, {"rows", "&Rows"}, {"values", "&Values"}};
    for (const auto& [name, label] : kinds) {
        auto* list = new QListWidget(&d);
        list->setObjectName(name);
        const bool values = std::string(name) == "values";
        // Pre-filled entries and those from the Add button both come through here, so each entry
        // has its text under Qt::UserRole, where the duplicate test and the answer look for it.
        auto add_entry = [values](QListWidget* to, const QString& text) {
            auto* item = new QListWidgetItem(
                values ? q(rt::report::crosstab_value_label(text.toStdString())) : text);
            item->setData(Qt::UserRole, text);
            to->addItem(item);
        };
        // A list the request does not name starts empty.
        auto it = r.lists.find(name);
        if (it != r.lists.end())
            for (const auto& v : it->second) add_entry(list, q(v));
        auto* add = new QPushButton(QString(label) + " >", &d);
        add->setObjectName(QString("add_") + name);
        auto* remove = new QPushButton("Remove", &d);
        remove->setObjectName(QString("remove_") + name);
        // Captures by copy, because list, values and add_entry belong to one round of the loop and
        // are gone when the button is clicked. What is copied of the widgets is their pointers,
        // and the dialog keeps those alive.
        QObject::connect(add, &QPushButton::clicked, &d, [=] {
            auto* it = sources->currentItem();
            if (!it) return;
            QString text = it->text();
            // Index 1 is Count, by the order of addItems above. With Count chosen the source
            // totboys becomes "count(totboys)", otherwise "sum(totboys)", so one column can stand
            // among the values once for each aggregate.
            if (values) text = (aggregate->currentIndex() == 1 ? "count(" : "sum(") + text + ")";
            // An entry already in this list is not added twice. The other two lists are not looked
            // at, so a column may be in several of them.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toString() == text) return;
            add_entry(list, text);
        });
        QObject::connect(remove, &QPushButton::clicked, &d, [list] { delete list->currentItem(); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, &d,
                         [](QListWidgetItem* it) { delete it; });
        auto* buttons = new QVBoxLayout;
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        auto* row = new QHBoxLayout;
        row->addLayout(buttons);
        row->addWidget(list, 1);
        right->addLayout(row);
        lists[name] = list;
    }
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 2);
    auto* all = new QVBoxLayout(&d);
    all->addLayout(body);
    all->addWidget(ok_cancel(d));
    AskAnswer a;
    if (d.exec() != QDialog::Accepted) return a;
    a.result = 1;
    for (const auto& [name, list] : lists) {
        // Taking the reference creates the entry even when the loop below adds nothing, so a list
        // the user emptied is still in the answer, as an empty one.
        auto& out = a.lists[name];
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
    }
    return a;
}

}  // namespace

// The strings are the kinds the handlers answer to. The handlers keep no state between calls; what
// a dialog starts with comes from its request.
void install_report_dialogs() {
    set_ask_handler("sort", sort_dialog);
    set_ask_handler("filter", filter_dialog);
    set_ask_handler("saveas", saveas_dialog);
    set_ask_handler("crosstab", crosstab_dialog);
}

}  // namespace rt
