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
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"
#include "runtime/report/layout.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/reportctl/report_view.h"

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

// One report shown in a control, scrolled to its middle row, and the two
// ways of painting its visible screen.
class Shown {
  public:
    explicit Shown(long rows) : rows_(rows), fx_(rows) {
        dw_.Resize(2926, 1917);
        dw_.widget()->show();
        std::string err;
        dw_.Create(rt::report::SyntaxFromSQL(fx_.tr, "SELECT id, name, amount, city FROM t",
                                             "Style( Type = Grid )", err),
                   err);
        dw_.SetTransObject(fx_.tr);
        dw_.Retrieve();
        QApplication::processEvents();
        dw_.ScrollToRow(rows / 2);  // the middle of the report
        view_ = static_cast<rt::ReportView*>(dw_.view());
        size_ = view_->viewport()->size();
        image_ = QImage(size_, QImage::Format_ARGB32_Premultiplied);
    }
    long rows() const { return rows_; }
    void paint_control() {
        QPainter p(&image_);
        view_->paint_normal(p, size_);
    }
    // The engine alone: the same visible rows drawn band by band.
    void paint_bands() {
        const long top = dw_.top_row(), count = dw_.rows_per_screen();
        const auto& def = dw_.report().definition();
        const double row_px =
            def.detail.height * image_.logicalDpiY() * rt::report::inches_per_unit_y(def.units);
        QPainter p(&image_);
        for (long i = 0; i < count && top + i <= rows_; ++i)
            rt::report::render_band(p, dw_.report(), rt::report::BandKind::Detail, top + i,
                                    QPointF(0, i * row_px));
    }

  private:
    long rows_;
    Fixture fx_;
    rt::DataWindow dw_;
    rt::ReportView* view_ = nullptr;
    QSize size_;
    QImage image_;
};

// Microseconds per paint of one round of `reps` paints.
template <class F>
double round_us(F&& paint, int reps = 200) {
    auto t0 = Clock::now();
    for (int i = 0; i < reps; ++i) paint();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / reps;
}

struct Result {
    double control_us = 1e100, engine_us = 1e100;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    // Every report stays shown, and each round paints each of them both
    // ways in turn, so a busy machine slows all alike. Best of five rounds.
    std::vector<std::unique_ptr<Shown>> shown;
    shown.push_back(std::make_unique<Shown>(1000));
    for (long rows : sizes) shown.push_back(std::make_unique<Shown>(rows));
    std::vector<Result> best(shown.size());
    for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < shown.size(); ++i) {
            best[i].control_us =
                std::min(best[i].control_us, round_us([&] { shown[i]->paint_control(); }));
            best[i].engine_us =
                std::min(best[i].engine_us, round_us([&] { shown[i]->paint_bands(); }));
        }
    std::printf(
        "| rows | control paint | engine bands | control / engine | control / 1,000 rows |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    double worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Result& r = best[i];
        const double growth = r.control_us / best[0].control_us;
        std::printf("| %ld | %.1f us | %.1f us | %.2f | %.2f |\n", shown[i]->rows(), r.control_us,
                    r.engine_us, r.control_us / r.engine_us, growth);
        worst = std::max(worst, growth);
    }
    std::printf("largest ratio to the 1,000-row paint: %.2f (goal <= 2)\n", worst);
    return worst <= 2.0 ? 0 : 1;
}
