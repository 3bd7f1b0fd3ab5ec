// The row source over the runtime's transaction (runtime/db).

#include "runtime/db/transaction.h"
#include "runtime/report/row_source.h"

namespace rt::report {

namespace {

// Adapts a transaction to RowSource: each call goes on to tr_, and a failure comes back as false.
// It holds only a reference, so the transaction must outlive the source.
class TransactionSource : public RowSource {
  public:
    explicit TransactionSource(rt::db::Transaction& tr) : tr_(tr) {}

    bool describe(const std::string& select, std::vector<SourceColumn>& columns,
                  std::string& error) override {
        std::vector<rt::db::ColumnInfo> info;
        if (!tr_.describe_select(select, info, error)) return false;
        // Cleared only once the describe has succeeded, so a failure leaves the caller's list as
        // it was.
        columns.clear();
        for (const auto& c : info) columns.push_back({c.name, c.type});
        return true;
    }

    bool fetch(const std::string& select, const std::vector<Value>& args,
               const std::function<bool(const RowCells&)>& on_row, std::string& error) override {
        // Both buffers serve all rows of one fetch and are resized only when the column count
        // changes. The next row overwrites what on_row was given, so a callback must copy what it
        // wants to keep.
        RowCells cells;
        std::vector<rt::db::Cell> read;
        long rc = tr_.retrieve(select, args, [&](const rt::db::RowReader& r) {
            const size_t n = size_t(r.column_count());
            if (read.size() != n) {
                read.resize(n);
                cells.cells().resize(n);
            }
            r.read(read.data());
            RowCells::Cell* out = cells.cells().data();
            for (size_t c = 0; c < n; ++c) {
                const rt::db::Cell& in = read[c];
                // Only the member that belongs to the kind is set; the others keep values of
                // earlier rows. After an Integer 7, a Null in the same column leaves integer at 7,
                // so readers must test kind first.
                switch (in.type) {
                    case rt::db::CellType::Integer:
                        out[c].kind = ValueKind::Integer;
                        out[c].integer = in.integer;
                        break;
                    case rt::db::CellType::Real:
                        out[c].kind = ValueKind::Real;
                        out[c].real = in.real;
                        break;
                    case rt::db::CellType::Text:
                        out[c].kind = ValueKind::Text;
                        out[c].text = in.text;
                        break;
                    default:
                        out[c].kind = ValueKind::Null;
                }
            }
            return on_row(cells);
        });
        // Only a negative result is a failure; zero counts as success.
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
