#pragma once
// The Qt dialogs of the report control (sort, filter, save-as, crosstab), installed
// into the dialog service as its handlers for those ask() kinds.

namespace rt {

void install_report_dialogs();

}  // namespace rt
