// Stand-in used while the database tier is not built: every call fails with
// a message, so the engine links and reports the reason instead of crashing.

#include "runtime/report/row_source.h"

namespace rt::report {

namespace {

class UnavailableSource : public RowSource {
  public:
    bool describe(const std::string&, std::vector<SourceColumn>&, std::string& error) override {
        error = "The database tier is not available.";
        return false;
    }
    bool fetch(const std::string&, const std::vector<Value>&,
               const std::function<bool(const RowCells&)>&, std::string& error) override {
        error = "The database tier is not available.";
        return false;
    }
    bool execute(const std::string&, const std::vector<Value>&, std::string& error) override {
        error = "The database tier is not available.";
        return false;
    }
};

}  // namespace

std::unique_ptr<RowSource> transaction_source(rt::db::Transaction&) {
    return std::make_unique<UnavailableSource>();
}

}  // namespace rt::report
