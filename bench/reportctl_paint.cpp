// Painting the visible screen of the report control: a 1,000,000-row report
// against a 1,000-row one (goal: ratio <= 2, the view paints only the rows it
// shows), and, beside them, the engine's own band renderer drawing the same
// rows without the control.
//
//   reportctl_paint [rows]   (QT_QPA_PLATFORM=offscreen when there is no screen)

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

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
    long big = argc > 1 ? std::atol(argv[1]) : 1000000;
    Result small = measure(1000);
    Result large = measure(big);
    std::printf("rows        control paint  engine bands\n");
    std::printf("%-10ld  %10.1f us  %10.1f us\n", 1000L, small.control_us, small.engine_us);
    std::printf("%-10ld  %10.1f us  %10.1f us\n", big, large.control_us, large.engine_us);
    double ratio = large.control_us / small.control_us;
    std::printf("ratio %ld / 1000 rows: %.2f (goal <= 2)\n", big, ratio);
    std::printf("control / engine at %ld rows: %.2f\n", big, large.control_us / large.engine_us);
    return ratio <= 2.0 ? 0 : 1;
}
