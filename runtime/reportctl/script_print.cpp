/*
 * Keeps the open print jobs in one static map from job number to ScriptJob, which pairs an output
 * target with the print job drawn on it. PrintOpen opens the target first, because the job needs
 * its device, and files the pair under a number only when both opened. The other calls find the
 * job by that number, and PrintClose and PrintCancel take it out of the map.
 */
#include "runtime/reportctl/script_print.h"

#include <map>
#include <memory>

#include "runtime/report/print_job.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/reportctl/print_target.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

struct ScriptJob {
    PrintTarget target;
    // Declared after target and so destroyed before it, while the device the job was opened on
    // still exists.
    rt::report::PrintJob job;
    // The window of the last report printed in the job: its status line
    // tells where the job went.
    std::weak_ptr<Object*> window;
};

std::map<long, std::unique_ptr<ScriptJob>>& jobs() {
    static std::map<long, std::unique_ptr<ScriptJob>> m;
    return m;
}

ScriptJob* find(long job) {
    auto it = jobs().find(job);
    return it == jobs().end() ? nullptr : it->second.get();
}

}  // namespace

long PrintOpen(const std::string& document_name) {
    static long next = 1;
    auto j = std::make_unique<ScriptJob>();
    if (!j->target.open(document_name.empty() ? "print" : document_name)) return -1;
    if (j->job.PrintOpen(j->target.device(), document_name) != 1) return -1;
    // Taken only after both opens succeeded, so a failed try uses up no number.
    long id = next++;
    jobs()[id] = std::move(j);
    return id;
}

int PrintText(long job, const std::string& text, int x, int y) {
    ScriptJob* j = find(job);
    return j ? j->job.PrintText(text, x, y) : -1;
}

int Print(long job, int x, const std::string& text) {
    return PrintText(job, text, x, -1);
}

int PrintDataWindow(long job, DataWindow& dw) {
    ScriptJob* j = find(job);
    if (!j) return -1;
    if (dw.window()) j->window = dw.window()->life();
    return j->job.PrintDataWindow(dw.report());
}

int PrintClose(long job) {
    auto it = jobs().find(job);
    if (it == jobs().end()) return -1;
    // Out of the map before closing, so the number names no open job from here on.
    std::unique_ptr<ScriptJob> j = std::move(it->second);
    jobs().erase(it);
    int r = j->job.PrintClose();
    j->target.finish();
    // The window may have closed since it was printed from, hence the lock and the test of the
    // pointer inside.
    if (auto w = j->window.lock(); w && *w && r == 1)
        if (auto* shown = dynamic_cast<Window*>(*w)) shown->SetMicroHelp(j->target.where());
    return r;
}

int PrintCancel(long job) {
    auto it = jobs().find(job);
    if (it == jobs().end()) return -1;
    // The job is dropped unfinished; a PDF target then holds no document of it.
    jobs().erase(it);
    return 1;
}

}  // namespace rt
