// The dialog service: answers from queues, file names, filters, pointer,
// clipboard and help.

#include "runtime/ui/dialogs.h"

#include <gtest/gtest.h>

#include "runtime/testing/scripted_dialogs.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Puts a scripted dialog service in place of the runtime's own, so that no test waits for a user.
// The dialog tests first queue answers, then make calls that use them up in order, and last check
// the return values and the requests the script recorded. An empty queue is a case of its own,
// with a default or a cancel as the result. The filter test needs no fixture, as it only converts
// strings.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        rt::set_dialogs(&scripted);
    }
    // The service was given the address of a fixture member, so it is withdrawn here, before the
    // fixture and that member are destroyed.
    void TearDown() override { rt::set_dialogs(nullptr); }
    rt::testing::ScriptedDialogs scripted;
};

TEST_F(DialogsTest, MessageBoxesAreAnsweredFromTheQueueOrByTheirDefault) {
    scripted.answer(1);
    scripted.answer(7);  // no such button: the default
    EXPECT_EQ(rt::MessageBox("D I R U", "Are You Sure to Exit.", rt::Icon::Question,
                             rt::Buttons::YesNo, 2),
              1);
    EXPECT_EQ(rt::MessageBox("Caption", "Again?", rt::Icon::Question, rt::Buttons::YesNo, 2), 2);
    // The queue is empty and no default is passed, so button 1 is the answer.
    EXPECT_EQ(rt::MessageBox("Alert...", "Nothing queued"), 1);
    ASSERT_EQ(scripted.boxes().size(), 3u);
    EXPECT_EQ(scripted.boxes()[0].caption, "D I R U");
    EXPECT_EQ(scripted.boxes()[0].text, "Are You Sure to Exit.");
    EXPECT_EQ(scripted.boxes()[1].button, 2);
}

TEST_F(DialogsTest, FileSaveNameChosenCancelledAndDefaultExtension) {
    std::string path, file;
    scripted.answer_file("/tmp/out/report");
    EXPECT_EQ(rt::GetFileSaveName("Save Report in KAVO format...", path, file, "PSR",
                                  "KAVO Report (*.PSR),*.PSR"),
              1);
    // The chosen name has no extension, so PSR is added; path gets the full name and file only the
    // part after the last slash.
    EXPECT_EQ(path, "/tmp/out/report.PSR");
    EXPECT_EQ(file, "report.PSR");
    EXPECT_EQ(scripted.file_requests().back().title, "Save Report in KAVO format...");
    scripted.cancel_file();
    std::string kept = path;
    EXPECT_EQ(rt::GetFileSaveName("t", path, file, "PSR", ""), 0);
    EXPECT_EQ(path, kept);  // a cancelled dialog leaves the names as they were
    EXPECT_EQ(rt::GetFileOpenName("t", path, file), 0);  // nothing queued: cancelled
}

TEST(Filters, PlatformFormToQtForm) {
    EXPECT_EQ(rt::qt_filter("KAVO Report (*.PSR),*.PSR"), "KAVO Report (*.PSR)");
    EXPECT_EQ(rt::qt_filter("Text Files,*.txt,All,*.*"), "Text Files (*.txt);;All (*.*)");
    // The pattern after the comma wins: (*.doc) in the description gives way to (*.doc *.rtf),
    // with the semicolon turned into a space.
    EXPECT_EQ(rt::qt_filter("Docs (*.doc),*.doc;*.rtf"), "Docs (*.doc *.rtf)");
    EXPECT_EQ(rt::qt_filter(""), "");
}

TEST_F(DialogsTest, PointerClipboardAndHelp) {
    EXPECT_EQ(rt::SetPointer(rt::Pointer::HourGlass), rt::Pointer::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(rt::SetPointer(rt::Pointer::Arrow), rt::Pointer::HourGlass);
    // Going back to Arrow removes the override cursor altogether; it does not stack an arrow on
    // top of the hourglass.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    rt::Clipboard("first");
    // Setting a text returns the one it replaces, while the call without an argument only reads.
    EXPECT_EQ(rt::Clipboard(" + "), "first");
    EXPECT_EQ(rt::Clipboard(), " + ");

    EXPECT_EQ(rt::ShowHelp("\\Diru2001\\Rerarozi\\Rerarozi.Hlp", rt::HelpCommand::Index), -1);
}

}  // namespace

namespace {

TEST_F(DialogsTest, SaveAsAskTakesAQueuedFileAnswer) {
    scripted.answer_file("/tmp/x/result.CSV");
    scripted.cancel_file();
    // A "saveas" request draws on the same queue as the file dialogs, so the name queued above
    // answers it and the cancel is left for the next one.
    rt::AskAnswer a = rt::Ask(rt::AskRequest{"saveas", "Save As", {}, {"CSV", "Text"}, {}});
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.fields["filename"], "/tmp/x/result.CSV");
    EXPECT_EQ(a.fields["format"], "CSV");
    EXPECT_EQ(rt::Ask(rt::AskRequest{"saveas", "Save As", {}, {}, {}}).result, 0);
    // Other kinds with nothing queued are cancelled.
    EXPECT_EQ(rt::Ask(rt::AskRequest{"sort", "Sort", {}, {}, {}}).result, 0);
    // Cancelled requests are recorded too: one answered and two cancelled make three.
    EXPECT_EQ(scripted.ask_requests().size(), 3u);
}

}  // namespace
