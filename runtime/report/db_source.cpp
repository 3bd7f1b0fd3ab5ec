// The row source over the runtime's transaction (runtime/db).

#include "runtime/db/transaction.h"
#include "runtime/report/row_source.h"

namespace rt::report {

namespace {

class ReaderCells : public RowCells {
  public:
    explicit ReaderCells(const rt::db::RowReader& r) : r_(r) {}
    ValueKind kind(int col) const override {
        if (col >= r_.column_count()) return ValueKind::Null;
        switch (r_.type(col)) {
            case rt::db::CellType::Integer:
                return ValueKind::Integer;
            case rt::db::CellType::Real:
                return ValueKind::Real;
            case rt::db::CellType::Text:
                return ValueKind::Text;
            default:
                return ValueKind::Null;
        }
    }
    int64_t integer(int col) const override { return r_.integer(col); }
    double real(int col) const override { return r_.real(col); }
    std::string_view text(int col) const override { return r_.text(col); }

  private:
    const rt::db::RowReader& r_;
};

class TransactionSource : public RowSource {
  public:
    explicit TransactionSource(rt::db::Transaction& tr) : tr_(tr) {}

    bool describe(const std::string& select, std::vector<SourceColumn>& columns,
                  std::string& error) override {
        std::vector<rt::db::ColumnInfo> info;
        if (!tr_.describe_select(select, info, error)) return false;
        columns.clear();
        for (const auto& c : info) columns.push_back({c.name, c.type});
        return true;
    }

    bool fetch(const std::string& select, const std::vector<Value>& args,
               const std::function<bool(const RowCells&)>& on_row, std::string& error) override {
        long rc = tr_.retrieve(select, args, [&](const rt::db::RowReader& r) {
            ReaderCells cells(r);
            return on_row(cells);
        });
        if (rc < 0) {
            error = tr_.SQLErrText;
            return false;
        }
        return true;
    }

    bool execute(const std::string& sql, const std::vector<Value>& args,
                 std::string& error) override {
        if (tr_.ExecuteImmediate(sql, args) < 0) {
            error = tr_.SQLErrText;
            return false;
        }
        return true;
    }

  private:
    rt::db::Transaction& tr_;
};

}  // namespace

std::unique_ptr<RowSource> transaction_source(rt::db::Transaction& tr) {
    return std::make_unique<TransactionSource>(tr);
}

}  // namespace rt::report
