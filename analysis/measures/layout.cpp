/*
 * Rearranges a generated report in place through Describe and Modify, working on the object names
 * in pairs from left to right. The pass depends on that order, since each pair is placed from the
 * position of the one before it.
 */
#include "analysis/measures/layout.h"

#include <string>
#include <vector>

#include "analysis/shared.h"
#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

constexpr int kGap = 20;
constexpr long kLightGrey = 12632256;  // red, green and blue 192

long number_of(const rt::DataWindow& dw, const std::string& property) {
    return rt::Long(dw.Describe(property));
}

}  // namespace

void uf_dw_modify_per(rt::DataWindow& u_dw) {
    const std::vector<std::string> c_t_nam = telva_win::report_object_names(u_dw);
    // Counts from 1: with four names, item is 2 and the pairs are 1 with 3 and 2 with 4.
    auto name = [&](std::size_t k) { return c_t_nam[k - 1]; };

    // Headers come first, then their columns in the same order.
    const std::size_t item = c_t_nam.size() / 2;
    for (std::size_t k = 1; k <= item; ++k) {
        const std::string header = name(k), column = name(k + item);
        const long header_width = number_of(u_dw, header + ".Width");
        const long column_width = number_of(u_dw, column + ".Width");
        long width;
        // The narrower of the two is widened, so neither text loses room.
        if (header_width > column_width) {
            u_dw.Modify(column + ".Width=" + std::to_string(header_width));
            width = header_width;
        } else {
            u_dw.Modify(header + ".Width=" + std::to_string(column_width));
            width = column_width;
        }
        u_dw.Modify(header + ".BORDER='6'");
        u_dw.Modify(column + ".BORDER ='5'");
        if (k < item) {
            // The header's X was already set by the previous round. At X 10 with width 300, the
            // next pair starts at 330.
            const long p_pos = number_of(u_dw, header + ".X") + width + kGap;
            u_dw.Modify(name(k + 1) + ".X=" + std::to_string(p_pos));
            u_dw.Modify(name(k + 1 + item) + ".X=" + std::to_string(p_pos));
        }
        // Numbering starts at 1 because a sequence of 0 takes a column out of the tab order.
        u_dw.Modify(column + ".TabSequence = " + std::to_string(k));
    }
    u_dw.Modify("DataWindow.Color=" + std::to_string(kLightGrey));
    u_dw.HScrollBar(true);
    u_dw.VScrollBar(true);
    u_dw.LiveScroll(true);
}

void register_layout() {
    rt::register_function("uf_dw_modify_per", [](rt::Args& a) {
        auto* dw = a.empty() ? nullptr : a[0].object_as<rt::DataWindow>();
        uf_dw_modify_per(*rt::must(dw, "u_dw"));
        return rt::Value();
    });
}

}  // namespace telva_win
