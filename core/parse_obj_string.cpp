// f_parse_obj_string(dw_arg, obj_list, obj_type, band): lists the objects of
// a report control whose type and band match ("*" matches any), in the
// order the report lists them, into obj_list from index 1. Entries above the
// count keep what they held.
#include <string>
#include <vector>

#include "runtime/base/error.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/registry.h"

namespace telvane {

namespace {

rt::Value parse_obj_string(rt::Args& args) {
    static const rt::Arg missing;
    auto at = [&](std::size_t i) -> const rt::Arg& { return i < args.size() ? args[i] : missing; };
    rt::DataWindow* dw = rt::must(at(0).object_as<rt::DataWindow>(), "dw_arg");
    std::vector<std::string>* list = rt::must(at(1).strings(), "obj_list");
    const std::string obj_type = at(2).text();
    const std::string band = at(3).text();

    const std::string objects = dw->Describe("datawindow.objects");
    int16_t count = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = objects.find('\t', start);
        // Kept as the system has it: the text after the last tab is always
        // examined, even when empty.
        std::string name =
            objects.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        bool type_ok = obj_type == "*" || dw->Describe(name + ".type") == obj_type;
        bool band_ok = band == "*" || dw->Describe(name + ".band") == band;
        if (type_ok && band_ok) {
            ++count;
            if (list->size() < static_cast<std::size_t>(count)) list->resize(count);
            (*list)[count - 1] = name;
        }
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return rt::Value(static_cast<int>(count));
}

}  // namespace

void register_parse_obj_string() {
    rt::register_function("f_parse_obj_string", parse_obj_string);
}

}  // namespace telvane
