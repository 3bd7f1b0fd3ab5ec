/*
 * Shows modal dialogs for scripts and gives them the mouse pointer, the clipboard and help files.
 * The dialog functions pack their arguments into a request and pass it to whatever dialogs()
 * returns: the service installed with set_dialogs, or the built-in Qt one when none is. The answer
 * comes back as a small number or struct, and the file functions copy it into the caller's
 * strings. Pointer, clipboard and help calls go straight to Qt and bypass the service. The
 * installed service, the current pointer and the ask handlers are process-wide state without
 * locks, so calls belong on the GUI thread.
 */
#include "runtime/ui/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QUrl>

#include "runtime/ui/detail/actions.h"
#include "runtime/ui/print.h"

namespace rt {

namespace {

// Reads the bytes as UTF-8, the encoding toStdString writes on the way back.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A function-local static exists from its first use, so a handler can be registered even during
// static initialisation.
std::map<std::string, std::function<AskAnswer(const AskRequest&)>>& ask_handlers() {
    static std::map<std::string, std::function<AskAnswer(const AskRequest&)>> m;
    return m;
}

class QtDialogs : public DialogService {
  public:
    // Returns the 1-based place of the chosen button in the request's button set, not Qt's button
    // code: with YesNoCancel, No gives 2 and Cancel gives 3.
    int message_box(const MessageBoxRequest& r) override {
        QMessageBox box;
        box.setWindowTitle(qs(r.caption));
        box.setText(qs(r.text));
        switch (r.icon) {
            case Icon::Information:
                box.setIcon(QMessageBox::Information);
                break;
            case Icon::StopSign:
                box.setIcon(QMessageBox::Critical);
                break;
            case Icon::Exclamation:
                box.setIcon(QMessageBox::Warning);
                break;
            case Icon::Question:
                box.setIcon(QMessageBox::Question);
                break;
            case Icon::None:
                box.setIcon(QMessageBox::NoIcon);
                break;
        }
        // This order defines the returned numbers. Qt may lay the buttons out differently on
        // screen, depending on the platform.
        std::vector<QMessageBox::StandardButton> order;
        switch (r.buttons) {
            case Buttons::OK:
                order = {QMessageBox::Ok};
                break;
            case Buttons::OKCancel:
                order = {QMessageBox::Ok, QMessageBox::Cancel};
                break;
            case Buttons::YesNo:
                order = {QMessageBox::Yes, QMessageBox::No};
                break;
            case Buttons::YesNoCancel:
                order = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
                break;
            case Buttons::RetryCancel:
                order = {QMessageBox::Retry, QMessageBox::Cancel};
                break;
            case Buttons::AbortRetryIgnore:
                order = {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
                break;
        }
        // Keeps the buttons in numbering order for the lookup after exec; the box owns them.
        std::vector<QAbstractButton*> made;
        for (auto b : order) made.push_back(box.addButton(b));
        // A default outside 1..count falls back to the first button, which also keeps the index
        // below in range: 3 with OKCancel becomes 1.
        int def =
            r.default_button >= 1 && r.default_button <= int(made.size()) ? r.default_button : 1;
        box.setDefaultButton(static_cast<QPushButton*>(made[def - 1]));
        {
            // exec runs an event loop in which other handlers can start. The guard keeps their
            // errors away from the script waiting here, and its scope ends as soon as the box
            // closes.
            detail::NestedLoop nested;
            box.exec();
        }
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i]) return int(i) + 1;
        // Closed without a button: the last one (Cancel or No), as Escape does.
        return int(made.size());
    }

    FileAnswer file_dialog(const FileRequest& r) override {
        // A full path wins over a bare file name as the starting point.
        QString start = qs(r.pathname.empty() ? r.filename : r.pathname);
        QString filter = qs(qt_filter(r.filter));
        detail::NestedLoop nested;
        QString chosen = r.save ? QFileDialog::getSaveFileName(nullptr, qs(r.title), start, filter)
                                : QFileDialog::getOpenFileName(nullptr, qs(r.title), start, filter);
        FileAnswer a;
        // An empty choice means the user cancelled; the answer goes back with no path filled in.
        if (chosen.isEmpty()) return a;
        QFileInfo info(chosen);
        // Only a name without any suffix gets the default one: "report" with "txt" becomes
        // "report.txt", while "report.v2" stays. The file info is then rebuilt so that filename
        // carries the suffix too.
        if (r.save && info.suffix().isEmpty() && !r.extension.empty()) {
            chosen += "." + qs(r.extension);
            info = QFileInfo(chosen);
        }
        a.result = 1;
        a.pathname = chosen.toStdString();
        a.filename = info.fileName().toStdString();
        return a;
    }

    // The dialog edits the shared printer itself, so accepted settings stay in force for whoever
    // uses that printer next. Gives 1 when accepted, else 0.
    int printer_setup() override {
        QPrintDialog dlg(&shared_printer());
        detail::NestedLoop nested;
        return dlg.exec() == QDialog::Accepted ? 1 : 0;
    }

    // A handler registered for the request's kind replaces the form entirely; other kinds get one
    // line edit per field.
    AskAnswer ask(const AskRequest& r) override {
        auto it = ask_handlers().find(r.kind);
        if (it != ask_handlers().end()) return it->second(r);
        // A plain form of the request's fields.
        QDialog dlg;
        dlg.setWindowTitle(qs(r.title));
        // Laying widgets out in the form makes them children of the dialog, so the raw pointers
        // below stay valid until dlg is destroyed on return.
        auto* form = new QFormLayout(&dlg);
        std::vector<std::pair<std::string, QLineEdit*>> edits;
        for (auto& [k, v] : r.fields) {
            auto* e = new QLineEdit(qs(v));
            form->addRow(qs(k), e);
            edits.emplace_back(k, e);
        }
        QComboBox* choice = nullptr;
        if (!r.choices.empty()) {
            choice = new QComboBox();
            for (auto& c : r.choices) choice->addItem(qs(c));
            form->addRow(QObject::tr("Choice"), choice);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        form->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        AskAnswer a;
        {
            detail::NestedLoop nested;
            if (dlg.exec() != QDialog::Accepted) return a;
        }
        a.result = 1;
        for (auto& [k, e] : edits) a.fields[k] = e->text().toStdString();
        // Stored last, so the picked entry replaces a field that is itself named "choice".
        if (choice) a.fields["choice"] = choice->currentText().toStdString();
        return a;
    }
};

// Not owned; null selects the Qt dialogs.
DialogService* g_service = nullptr;
Pointer g_pointer = Pointer::Arrow;

}  // namespace

// Chosen afresh on each call, so a service change takes effect with the next dialog.
DialogService& dialogs() {
    static QtDialogs qt;
    return g_service ? *g_service : qt;
}

// Only the pointer is kept: the service must outlive its use here, and null brings the Qt dialogs
// back.
void set_dialogs(DialogService* service) {
    g_service = service;
}

int MessageBox(const std::string& caption, const std::string& text, Icon icon, Buttons buttons,
               int default_button) {
    return dialogs().message_box(MessageBoxRequest{caption, text, icon, buttons, default_button});
}

namespace {
// The caller's pathname and filename are both input and output. They change only when the result
// is 1, so a cancelled dialog leaves them as they were.
int file_name(bool save, const std::string& title, std::string& pathname, std::string& filename,
              const std::string& extension, const std::string& filter) {
    FileRequest r{save, title, pathname, filename, extension, filter};
    FileAnswer a = dialogs().file_dialog(r);
    if (a.result == 1) {
        pathname = a.pathname;
        filename = a.filename;
    }
    return a.result;
}
}  // namespace

int GetFileSaveName(const std::string& title, std::string& pathname, std::string& filename,
                    const std::string& extension, const std::string& filter) {
    return file_name(true, title, pathname, filename, extension, filter);
}
int GetFileOpenName(const std::string& title, std::string& pathname, std::string& filename,
                    const std::string& extension, const std::string& filter) {
    return file_name(false, title, pathname, filename, extension, filter);
}

int PrintSetup() {
    return dialogs().printer_setup();
}

// Asks only when the path exists. No is the default button, and any answer but Yes (1) means do
// not replace.
bool confirm_replace(const std::string& caption, const std::string& path) {
    if (!QFileInfo::exists(QString::fromStdString(path))) return true;
    return MessageBox(caption, path + " already exists.\nDo you want to replace it?",
                      Icon::Question, Buttons::YesNo, 2) == 1;
}

AskAnswer Ask(const AskRequest& r) {
    return dialogs().ask(r);
}

// An empty function removes the handler, and the kind goes back to the plain form. Only the Qt
// service consults these handlers; an installed service receives the request directly.
void set_ask_handler(const std::string& kind, std::function<AskAnswer(const AskRequest&)> fn) {
    if (fn)
        ask_handlers()[kind] = std::move(fn);
    else
        ask_handlers().erase(kind);
}

// For example "Text files,*.txt;*.csv,All files,*.*" becomes "Text files (*.txt *.csv);;All files
// (*.*)".
std::string qt_filter(const std::string& filter) {
    // Pairs "description,pattern": Qt shows the description, which carries
    // the pattern in parentheses; add it when missing.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = filter.find(',', start);
        parts.push_back(
            filter.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string out;
    // Steps through whole pairs; a last description without a pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string desc = parts[i], pattern = parts[i + 1];
        std::string pat = pattern;
        for (char& c : pat)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        // Parentheses already in the description are replaced, since their pattern may still use
        // semicolons: "Text (*.txt;*.csv)" becomes "Text (*.txt *.csv)".
        if (desc.find('(') == std::string::npos)
            out += desc + " (" + pat + ")";
        else
            out += desc.substr(0, desc.find('(')) + "(" + pat + ")";
    }
    // A filter without a comma forms no pair and passes to Qt unchanged.
    if (parts.size() == 1 && !parts[0].empty()) out = parts[0];
    return out;
}

// Returns the previous pointer so that a caller can restore it. The value is recorded even without
// a GUI application, where no cursor can be shown.
Pointer SetPointer(Pointer p) {
    Pointer old = g_pointer;
    g_pointer = p;
    // Qt stacks override cursors, so the stack is emptied first; otherwise going from HourGlass to
    // Arrow would leave the wait cursor showing.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        Qt::CursorShape shape = Qt::ArrowCursor;
        switch (p) {
            case Pointer::Arrow:
                shape = Qt::ArrowCursor;
                break;
            case Pointer::HourGlass:
                shape = Qt::WaitCursor;
                break;
            case Pointer::Beam:
                shape = Qt::IBeamCursor;
                break;
            case Pointer::Cross:
                shape = Qt::CrossCursor;
                break;
            case Pointer::SizeNS:
                shape = Qt::SizeVerCursor;
                break;
            case Pointer::SizeWE:
                shape = Qt::SizeHorCursor;
                break;
            case Pointer::UpArrow:
                shape = Qt::UpArrowCursor;
                break;
        }
        // Arrow sets no override, which lets widgets show their own cursors again, such as the
        // beam over an edit.
        if (p != Pointer::Arrow) QGuiApplication::setOverrideCursor(QCursor(shape));
    }
    return old;
}

Pointer current_pointer() {
    return g_pointer;
}

std::string Clipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QGuiApplication::clipboard()->text().toStdString();
}

// The old text is read before the new one replaces it, and is returned; without a GUI application
// nothing is set and the result is empty.
std::string Clipboard(const std::string& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QClipboard* c = QGuiApplication::clipboard();
    std::string old = c->text().toStdString();
    c->setText(qs(text));
    return old;
}

// Only the file counts: the command and the topic are ignored. Gives 1 when the desktop accepted
// the file for opening, -1 otherwise.
int ShowHelp(const std::string& file, HelpCommand, const std::string&) {
    // The help file is named the Windows way ("\Diru2001\Rerarozi\Rerarozi.Hlp").
    std::string path = file;
    for (char& c : path)
        if (c == '\\') c = '/';
    QFileInfo info(qs(path));
    // A missing file or a directory fails here, before the desktop is asked to open anything.
    if (!info.exists() || !info.isFile()) return -1;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 1 : -1;
}

}  // namespace rt
