// Painting the visible screen of the report control: 100,000- and
// 1,000,000-row reports against a 1,000-row one (goal: ratio <= 2, the view
// paints only the rows it shows), and, beside each, the engine's own band
// renderer drawing the same rows without the control.
//
//   reportctl_paint [rows...]   (default 100,000 and 1,000,000;
//                                QT_QPA_PLATFORM=offscreen when there is no screen)

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/reportctl/datawindow.h"
#include "runtime/ui/reportctl/report_view.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
    std::string path;
    rt::db::Transaction tr;
    explicit Fixture(long rows) {
        path = (std::filesystem::temp_directory_path() /
                ("reportctl_paint_" + std::to_string(rows) + ".db"))
                   .string();
        std::filesystem::remove(path);
        rt::db::Transaction::create_database(path);
        tr.DBParm = "Connectstring='DSN=" + path + "'";
        tr.Connect();
        tr.ExecuteImmediate(
            "CREATE TABLE t (id NUMBER(10), name VARCHAR2(20), amount NUMBER(12,2),"
            " city VARCHAR2(20))");
        tr.ExecuteImmediate(
            "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
            "< " +
            std::to_string(rows) +
            ") SELECT i, 'Name ' || i, i * 1.25, 'City ' || (i % 97) FROM n");
        tr.Commit();
    }
    ~Fixture() {
        tr.Disconnect();
        std::filesystem::remove(path);
    }
};

// Best time of `runs` rounds of `reps` paints, in microseconds per paint.
template <class F>
double best_us(F&& paint, int runs = 5, int reps = 200) {
    double best = 1e100;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) paint();
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
        best = std::min(best, us);
    }
    return best;
}

struct Result {
    double control_us, engine_us;
};

Result measure(long rows) {
    Fixture fx(rows);
    rt::DataWindow dw;
    dw.Resize(2926, 1917);
    dw.widget()->show();
    std::string err;
    dw.Create(rt::report::SyntaxFromSQL(fx.tr, "SELECT id, name, amount, city FROM t",
                                        "Style( Type = Grid )", err),
              err);
    dw.SetTransObject(fx.tr);
    dw.Retrieve();
    QApplication::processEvents();
    dw.ScrollToRow(rows / 2);  // the middle of the report
    auto* view = static_cast<rt::ReportView*>(dw.view());
    QSize size = view->viewport()->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    Result r{};
    r.control_us = best_us([&] {
        QPainter p(&image);
        view->paint_normal(p, size);
    });
    // The engine alone: the same visible rows drawn band by band.
    const long top = dw.top_row(), count = dw.rows_per_screen();
    const double row_px = dw.report().definition().detail.height * image.logicalDpiY() *
                          rt::report::inches_per_unit_y(dw.report().definition().units);
    r.engine_us = best_us([&] {
        QPainter p(&image);
        for (long i = 0; i < count && top + i <= rows; ++i)
            rt::report::render_band(p, dw.report(), rt::report::BandKind::Detail, top + i,
                                    QPointF(0, i * row_px));
    });
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    const Result small = measure(1000);
    std::printf(
        "| rows | control paint | engine bands | control / engine | control / 1,000 rows |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    auto line = [&](long rows, const Result& r) {
        std::printf("| %ld | %.1f us | %.1f us | %.2f | %.2f |\n", rows, r.control_us, r.engine_us,
                    r.control_us / r.engine_us, r.control_us / small.control_us);
        std::fflush(stdout);
    };
    line(1000, small);
    double worst = 0;
    for (long rows : sizes) {
        const Result r = measure(rows);
        line(rows, r);
        worst = std::max(worst, r.control_us / small.control_us);
    }
    std::printf("largest ratio to the 1,000-row paint: %.2f (goal <= 2)\n", worst);
    return worst <= 2.0 ? 0 : 1;
}
