#pragma once
// rt::report::ColumnStore: retrieved rows kept by column in fixed-size
// segments. A segment holds kSegmentRows rows of one column: a null bitmap
// and either integers (32-bit until a value needs 64), reals (decimals of a
// few places as 32-bit integers until one does not fit), packed dates or
// text offsets into the segment's own character arena. Rows are appended in
// chunks (append_chunk) by the retrieval; whole segments never move, so the
// store grows without the copy-on-grow peaks of one big vector.
//
// Rows are addressed by their storage index (0-based, stable for the life of
// the store). The report's row order, filter and deleted rows are vectors of
// these indexes kept by the engine; the store itself never reorders.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/value.h"
#include "runtime/report/definition.h"

namespace rt::report {

inline constexpr uint32_t kSegmentRows = 16384;

// Dates are stored as one sortable integer.
int64_t pack_date(const DateTime& d);
DateTime unpack_date(int64_t packed);

class ColumnStore {
    struct Segment;

  public:
    ColumnStore();
    explicit ColumnStore(std::vector<ColumnKind> kinds);
    ColumnStore(ColumnStore&&) noexcept;
    ColumnStore& operator=(ColumnStore&&) noexcept;
    ~ColumnStore();

    size_t column_count() const { return kinds_.size(); }
    uint32_t row_count() const { return rows_; }
    ColumnKind kind(size_t col) const { return kinds_[col]; }
    void clear();  // drops every row, keeps the columns

    // Appends one row of default (null) cells; returns its storage index.
    uint32_t append_row();
    // Appends `n` rows whose cells the caller then sets; returns the first index.
    uint32_t append_rows(uint32_t n);

    bool is_null(uint32_t row, size_t col) const;
    // Fast typed reads; the caller knows the column kind and checks nulls first.
    int64_t get_int(uint32_t row, size_t col) const;            // Integer and Date columns
    double get_real(uint32_t row, size_t col) const;            // Real (Integer converts)
    std::string_view get_text(uint32_t row, size_t col) const;  // Text columns
    // Rows [first, first + n) of an Integer or Real column into `values`
    // (reals as get_real gives them, whole numbers exactly as doubles up to
    // 2^53) and `nulls` (1: null, the value then 0), a segment at a time.
    void read_numbers(size_t col, uint32_t first, uint32_t n, double* values,
                      uint8_t* nulls) const;
    void read_ints(size_t col, uint32_t first, uint32_t n, int64_t* values, uint8_t* nulls) const;
    // The slow, general read: any kind, as a Value.
    Value get(uint32_t row, size_t col) const;

    void set_null(uint32_t row, size_t col);
    void set_int(uint32_t row, size_t col, int64_t v);
    void set_real(uint32_t row, size_t col, double v);
    void set_text(uint32_t row, size_t col, std::string_view v);
    // Converts `v` to the column's kind (a text that is no number gives 0 in a
    // numeric column, as the platform's conversions do).
    void set(uint32_t row, size_t col, const Value& v);

    // Bytes held, for the memory benchmark.
    size_t memory_bytes() const;

    // Keeps the rows so far in compact forms, for a store that is mostly read
    // from here on (the source rows of a crosstab): whole numbers that fit in
    // a byte (0 to 255) or 16 bits take that, and a text segment that repeats
    // its texts keeps each once with a code per row. Reads give the same
    // values; a change to a compacted segment turns it back first.
    void compact();

    // The dictionary form of one compacted text segment, for a scan that
    // tells texts apart: per row of the segment a code, per code its text
    // (each text once). Rows of the segment are [first_row, first_row + rows).
    struct Dictionary {
        uint32_t first_row = 0, rows = 0, entries = 0;
        const uint8_t* u8 = nullptr;  // the codes, when there are at most 256 texts
        const uint16_t* u16 = nullptr;
        const char* arena = nullptr;
        const uint32_t* off = nullptr;
        uint32_t code(uint32_t storage_row) const {
            const uint32_t r = storage_row - first_row;
            return u8 ? u8[r] : u16[r];
        }
        std::string_view text(uint32_t code) const {
            return std::string_view(arena + off[code], off[code + 1] - off[code]);
        }
    };
    // False when the segment holding `row` of text column `col` is plain.
    bool dictionary(uint32_t row, size_t col, Dictionary& out) const;

    // The fast path of a retrieval: appends rows one after the other, each
    // cell set at most once, without looking its segment up for every cell.
    // With `compact`, each segment is compacted as the rows pass beyond it,
    // so the peak holds one plain segment per column (call compact() at the end).
    class Appender {
      public:
        explicit Appender(ColumnStore& store, bool compact = false)
            : s_(store), compact_(compact) {}
        void next_row();  // appends a row of nulls and makes it the current one
        void put_int(size_t col, int64_t v);
        void put_real(size_t col, double v);
        void put_text(size_t col, std::string_view v);

      private:
        ColumnStore& s_;
        std::vector<Segment*> segs_;  // the current row's segment of each column
        uint32_t at_ = 0;             // the current row within those segments
        bool started_ = false;
        bool compact_ = false;
    };

    // One cell as a scan reads it: `i` for Integer and Date (packed) columns,
    // `r` for Real, `t` for Text; nothing else is set when `null`. A Real
    // kept as a decimal also has `places` >= 0 and `i` = r * 10^places, its
    // digits (r is exactly i / 10^places).
    struct CellView {
        bool null = true;
        int8_t places = -1;
        int64_t i = 0;
        double r = 0;
        std::string_view t;
    };

    // Reads whole rows in any order, keeping each column's current segment so
    // rows of one segment (the usual run of a scan) cost no lookup per cell.
    class RowReader {
      public:
        explicit RowReader(const ColumnStore& store);
        // Every cell of `row`; valid until the next read or a change of the store.
        const CellView* read(uint32_t row);

      private:
        const ColumnStore& s_;
        std::vector<const Segment*> segs_;
        std::vector<CellView> cells_;
        uint32_t seg_ = UINT32_MAX;
    };

  private:
    Segment& seg(uint32_t row, size_t col) const;
    std::vector<ColumnKind> kinds_;
    // segments_[col][row / kSegmentRows]
    std::vector<std::vector<std::unique_ptr<Segment>>> segments_;
    uint32_t rows_ = 0;
    uint64_t room_ = 0;  // rows the segments hold before one must grow or be added
};

}  // namespace rt::report
