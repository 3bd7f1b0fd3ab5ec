// The demo data: a deterministic, synthetic school-statistics database.
//
// Codes follow the conventions the system's statements rely on: a school
// code of 11 characters whose first 2 are the block, first 4 the district and
// first 5 the village; a cluster code of 6 (district and cluster number) kept
// in a column of its own; academic years as text. The first district of the
// first block is '0001', the one code under which variable generation keeps
// its district rows.
//
// Every school draws from its own random stream (seed and school number), so
// a school's rows do not depend on how many schools come before it.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"

namespace telvane_data {

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    // Mixes the seed with both keys to get the starting state. mix() is one-to-one, so with the
    // seed and one key fixed, every value of the other key starts from a different state. mix(0)
    // is 0; the added 1 keeps a key of 0 from vanishing into the seed.
    Rng(uint64_t seed, uint64_t a, uint64_t b = 0) : s_(mix(mix(seed ^ mix(a + 1)) ^ (b + 7))) {}
    // The state only ever moves by a fixed odd step, so it passes through all 2^64 values before
    // it repeats. The mixing is applied to the returned copy and never fed back into the state.
    uint64_t next() {
        s_ += 0x9E3779B97F4A7C15ull;
        return mix(s_);
    }
    // A whole number from lo to hi, both included.
    int range(int lo, int hi) {
        // An empty or single-value range takes nothing from the stream. The number of draws a
        // caller uses can therefore depend on its data, but it stays the same for the same seed.
        if (hi <= lo) return lo;
        // The remainder falls in 0 to hi - lo, so range(1, 3) adds 0, 1 or 2 to 1. The width is
        // computed as an int, so hi - lo + 1 must fit in one.
        return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    // Always uses one draw. A percent of 0 or less is never true and one of 100 or more always is,
    // so callers may let the percentage grow with the year.
    bool chance(int percent) { return range(1, 100) <= percent; }
    // An index chosen by the given weights.
    template <size_t N>
    int pick(const std::array<int, N>& weights) {
        // Weights need not add up to 100, since the draw is made from their own total. With {60,
        // 30, 10} and a draw of 75, 75 - 60 leaves 15 and 15 - 30 falls below zero, so the result
        // is index 1.
        int total = 0;
        for (int w : weights) total += w;
        int r = range(1, total);
        for (size_t i = 0; i < N; ++i) {
            r -= weights[i];
            if (r <= 0) return static_cast<int>(i);
        }
        // Reached only when no weight is positive; otherwise the draw is at most the total and the
        // loop has returned by now.
        return static_cast<int>(N - 1);
    }
    // About `percent` percent of n, give or take a little.
    int share(int n, int percent) {
        // No pupils means no draw, so a class that is not taught does not move the stream here.
        if (n <= 0) return 0;
        // Works in thousandths, with up to 2.5 points added or taken away. For n = 40, percent =
        // 16 and an offset of 10 this is 40 * 170 / 1000 = 6, the fraction dropped.
        long v = static_cast<long>(n) * (percent * 10 + range(-25, 25)) / 1000;
        // A small percentage can go negative with its offset: 1 percent with -25 gives -15
        // thousandths. The clamp turns that into 0 and also keeps a share from exceeding the group
        // it is taken from.
        return static_cast<int>(std::clamp<long>(v, 0, n));
    }

  private:
    // Each shift-and-xor and each multiplication by an odd constant can be undone, so different
    // inputs never give the same output. The constants and shifts must stay as they are, or every
    // generated database changes for the same seed.
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t s_;
};

// Kept in lower case, because place_name() joins syllables and raises only the first letter of the
// result. The order and number of entries decide which word a draw picks, so editing any of these
// lists changes the data for a given seed.
const char* const kSyllables[] = {"ra",  "ma", "pur",  "ka", "li", "sa",  "ni",  "ta",  "ba",  "go",
                                  "ha",  "ri", "de",   "vi", "na", "la",  "sun", "dar", "bha", "wa",
                                  "jai", "ko", "chan", "du", "mo", "shi", "an",  "pa"};
const char* const kPlaceEnds[] = {"pur", "garh", "nagar", "gaon", "wadi", "khera", "palli", "abad"};
const char* const kFirstNames[] = {"Ram",   "Sita",   "Mohan", "Geeta", "Suresh", "Anita",
                                   "Vijay", "Kamla",  "Ravi",  "Usha",  "Arun",   "Meena",
                                   "Prem",  "Savita", "Ashok", "Lata",  "Dinesh", "Rekha"};
// One entry holds an apostrophe, so these values have to travel as bound values and not be pasted
// into statement text.
const char* const kLastNames[] = {"Sharma", "Verma", "Yadav", "Singh", "Patel",   "Gupta",
                                  "Meena",  "Das",   "Rao",   "Nair",  "D'Souza", "Khan"};

// The array is taken by reference so that its length is deduced; every entry has the same chance
// and one draw is used.
template <size_t N>
const char* one_of(Rng& r, const char* const (&list)[N]) {
    return list[r.range(0, static_cast<int>(N) - 1)];
}

// Touches only an ASCII lower-case first letter; an empty text comes back empty.
std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Two syllables, which may be the same, and an ending for about 60 names in 100: "ra", "ma" and
// "pur" give "Ramapur". Names can repeat between places, so rows must be told apart by code and
// not by name.
std::string place_name(Rng& r) {
    std::string s = one_of(r, kSyllables);
    s += one_of(r, kSyllables);
    if (r.chance(60)) s += one_of(r, kPlaceEnds);
    return capitalised(s);
}

// Pads on the left and never cuts: digits(7, 3) is "007" but digits(12, 1) is "12". A number too
// wide for its place would lengthen the code and shift the parts after it, which is why
// make_shape() limits the counts.
std::string digits(long n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// How the schools are spread over villages, districts and blocks.
struct Shape {
    // Schools, villages and districts are numbered from 0 across the whole database, and every
    // code is worked out from such a number by division with the sizes below. The sizes must not
    // change once codes have been made.
    long schools = 0;
    long per_village = 10;  // schools
    long per_district = 5;  // villages
    long per_block = 2;     // districts
    // Totals rounded up, so the last village, district or block may be only partly filled.
    long villages = 0, districts = 0, blocks = 0;
};

// Chooses the sizes so that every code keeps its fixed width. 400 schools give 40 villages of 10,
// 8 districts of 5 villages and 4 blocks of 2 districts.
Shape make_shape(long schools) {
    Shape s;
    s.schools = schools;
    auto ceil_div = [](long a, long b) { return (a + b - 1) / b; };
    // Two digits of district number per block (01..99) and 100 blocks give
    // 9900 districts; beyond that villages grow larger.
    if (ceil_div(ceil_div(schools, s.per_village), s.per_district) > 9900) s.per_district = 10;
    // A district stops at 10 villages because the village has one digit in its code, so from here
    // only the village can grow. 10,000,000 schools need 102 per village, which makes 98,040
    // villages and 9,804 districts.
    if (ceil_div(ceil_div(schools, s.per_village), s.per_district) > 9900)
        s.per_village = ceil_div(schools, 9900L * 10);
    s.villages = ceil_div(schools, s.per_village);
    // Relies on at least one school: with none, the village count and this size would be 0 and the
    // next line would divide by zero.
    s.per_district = std::min(s.per_district, s.villages);
    s.districts = ceil_div(s.villages, s.per_district);
    // Starts from two districts to a block and stops at 100 blocks, since the block code has two
    // digits, 00 to 99.
    s.blocks = std::min(100L, std::max(1L, ceil_div(s.districts, 2)));
    s.per_block = ceil_div(s.districts, s.blocks);
    // Counted again because rounding up the block size can leave blocks empty. 250 districts first
    // ask for 100 blocks, then get 3 districts each, which fills only 84 blocks.
    s.blocks = ceil_div(s.districts, s.per_block);
    return s;
}

// Blocks count from 00: with two districts to a block, district number 5 lies in block "02".
std::string block_code(const Shape& s, long district) {
    return digits(district / s.per_block, 2);
}
// Within a block, districts count from 01, so district number 5 is "0202" and number 0 is "0001",
// the code the district sums look for.
std::string district_code(const Shape& s, long district) {
    return block_code(s, district) + digits(district % s.per_block + 1, 2);
}
// Village number 27, at five villages to a district, is number 2 of district 5 and gets "02022".
// The last digit counts from 0, so ten villages still fit in one character.
std::string village_code(const Shape& s, long village) {
    return district_code(s, village / s.per_district) + digits(village % s.per_district, 1);
}
// Three villages to a cluster.
long cluster_of(const Shape& s, long village) {
    // Every district owns four cluster numbers, enough for ten villages in threes (0-2, 3-5, 6-8
    // and 9), whether it needs them or not. Smaller districts leave gaps in the numbering, which
    // level_tables() has to skip.
    long d = village / s.per_district;
    return d * 4 + (village % s.per_district) / 3;
}
// The inverse of cluster_of(): number 20 is the first cluster of district 5 and gets "020201".
std::string cluster_code(const Shape& s, long cluster) {
    return district_code(s, cluster / 4) + digits(cluster % 4 + 1, 2);
}

// Reads the first of the two years, 1999 from "1999-00". std::stoi throws when the text does not
// begin with a number, so entries of academic_years() must keep this form.
int year_start(const std::string& year) {
    return std::stoi(year.substr(0, 4));
}

// The rows of one table, written through the tier's bulk load (COPY on a
// server, one compiled INSERT on a file).
class Inserter {
  public:
    // Values in a row are matched to these columns by position alone, so the column list and the
    // code that fills the row must be changed together.
    Inserter(rt::db::Transaction& tran, std::string table, const std::vector<std::string>& columns)
        : load_(tran, std::move(table), columns), tran_(tran), width_(columns.size()) {
        row.reserve(width_);
    }
    // Takes `row` as the next row and empties it for the one after.
    bool insert(std::string* error) {
        // A moved-from row has no defined content, so it is emptied and given its capacity back
        // before the next use. Success here may only mean that the row was taken; rows still
        // gathered are written by flush().
        const bool ok = load_.add(std::move(row)) == 0;
        row.clear();
        row.reserve(width_);
        // Copied at once, before another statement or the rollback can replace the transaction's
        // text.
        if (!ok && error) *error = tran_.SQLErrText;
        return ok;
    }
    // Writes the rows gathered so far.
    bool flush(std::string* error) {
        // Has to be called once the last row is in; leaving it out could lose rows that insert()
        // had accepted.
        if (load_.finish() == 0) return true;
        if (error) *error = tran_.SQLErrText;
        return false;
    }
    // Filled directly by the caller, either assigned whole or started with the key values and
    // extended by push_back, and empty again after each insert().
    rt::db::Binds row;

  private:
    rt::db::BulkInsert load_;
    rt::db::Transaction& tran_;
    size_t width_;
};

// Builds column names with the number in the outer loop and the suffix in the inner one: "C%d%s"
// for 1 to 8 with B and G gives C1B, C1G, C2B and so on. The format must take an int and then a
// text. Code filling the rows pushes values in this same order.
std::vector<std::string> numbered(const std::vector<std::string>& head, const char* fmt, int from,
                                  int to, const std::vector<std::string>& suffixes,
                                  const std::vector<std::string>& tail = {}) {
    std::vector<std::string> out = head;
    char buf[64];
    for (int k = from; k <= to; ++k) {
        for (const std::string& s : suffixes) {
            std::snprintf(buf, sizeof buf, fmt, k, s.c_str());
            out.emplace_back(buf);
        }
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Key, year and DV1 to DV20, 22 columns in all. The rows put the number of pupils into DV1 and
// zeros into the other nineteen.
std::vector<std::string> dv_columns(const std::string& key) {
    std::vector<std::string> c{key, "AC_YEAR"};
    for (int i = 1; i <= 20; ++i) c.push_back("DV" + std::to_string(i));
    return c;
}

// master_row() lists its 58 values in exactly this order. TCHSANCT stands at the very end, far
// from TCHPOSN, and so does its value there.
const std::vector<std::string> kMasterColumns = {
    "SCHCODE",   "AC_YEAR",    "SCHNAME",     "RURURB",      "BLKCD",     "VILCODE",
    "CLCODE",    "YEARESTD",   "SCHCAT",      "SCHTYPE",     "SCHMGT",    "RESITYPE",
    "NOINSPECT", "TCHPOSN",    "PARAPOSN",    "NTSANCT",     "NTPOSN",    "MEDINSTR1",
    "MEDINSTR2", "MEDINSTR3",  "MEDINSTR4",   "BLDTYPE",     "BLDSTATUS", "CLROOMS",
    "CLGOOD",    "CLMAJOR",    "CLMINOR",     "OTHROOM",     "VERANDAH",  "TOILETC",
    "TOILETG",   "ELECTRICYN", "BOUNDWALL",   "BOOKBANK",    "NUMBBOARD", "NUMALMIRAH",
    "WATER",     "MEDCHECK",   "RAMPSYN",     "TOTCOMP",     "CHKBIT",    "BLDPUCCA",
    "BLDPPUCCA", "BLDKUCCHA",  "BLDTENT",     "CLSPUCCA",    "CLSPPUCCA", "CLSKUCCHA",
    "CLSTENT",   "ROOMSPUCCA", "ROOMSPPUCCA", "ROOMSKUCCHA", "ROOMSTENT", "ANANDCLASS",
    "SCHRESI",   "WORKDAYS",   "SHIFTSCH",    "TCHSANCT"};

// teachers() supplies 36 values in this order, the last seven of them empty.
const std::vector<std::string> kTeacherColumns = {
    "SCHCODE",   "AC_YEAR",     "SLNO",     "SCHMGT",  "SCHCAT",   "RURURB", "CLCODE",   "TCHCODE",
    "TCHNAME",   "SEX",         "DOB",      "CASTE",   "CATEGORY", "YOJ",    "QUALACAD", "QUALPROF",
    "CLSTAUGHT", "MAINTAUGHT",  "MATHUPTO", "ENGUPTO", "TRNBRC",   "TRNCRC", "TRNDIET",  "TRNOTHER",
    "NONTCHASS", "MAINTAUGHT1", "UDV1",     "UDV2",    "UDV3",     "UDV4",   "UDV5",     "UDV6",
    "UDV7",      "UDV8",        "UDV9",     "UDV10"};

// What stays the same for a school from year to year.
struct School {
    // All five are set in school() from the school's running number; the first two characters of
    // each code are the block.
    std::string code, name, block, village, cluster;
    // The value of schcat fixes the classes: 1 teaches 1 to 5, 2 teaches 1 to 8 and 3 teaches 6 to
    // 8.
    int rururb = 1, yearestd = 1980, schcat = 1, schtype = 3, schmgt = 1, resitype = 0;
    int size = 30;  // pupils per class in the first year
    // Both ends are included.
    int first_class = 1, last_class = 5;
    // Drawn at most as 25, 20 and 40 in school(), so at least 15 percent of the pupils belong to
    // none of the three groups.
    int sc_pct = 16, st_pct = 8, obc_pct = 30;
};

// One school's figures for one year, shared by the tables that repeat them.
struct Enrolment {
    // Nine places so that the class number is the index; place 0 stays unused. Classes the school
    // does not teach stay 0, which lets later sums run over fixed ranges such as 6 to 8 for every
    // school.
    std::array<int, 9> boys{}, girls{};  // classes 1..8
    int total_boys = 0, total_girls = 0;
};

// The figures of one school's year that the master row draws and the
// general analysis table repeats.
struct YearFigures {
    // school_year() sets these two before master_row() reads them; the other four are filled by
    // master_row() for the steps after it.
    int pupils = 0, classes = 0;
    int tchposn = 0, tchsanct = 0, clrooms = 0, workdays = 0;
};

class Generator {
  public:
    // The transaction is only referred to and must outlive the generator. The shape is settled
    // here from the number of schools, which the caller must already have checked.
    Generator(rt::db::Transaction& tran, const DemoOptions& options)
        : tran_(tran), opt_(options), shape_(make_shape(options.schools)) {}

    bool run(std::string* error);

  private:
    void make_inserters();
    bool geography(std::string* error);
    bool school(long index, std::string* error);
    bool school_year(const School& s, long index, int y, std::string* error);
    static Enrolment enrolment(const School& s, int y, Rng& r);
    bool master_row(const School& s, const std::string& year, int y, YearFigures& f, Rng& r,
                    std::string* error);
    bool teachers(const School& s, long index, int y, const std::string& year, int tchposn,
                  std::string* error);
    bool class_rows(const School& s, const std::string& year, const Enrolment& e, Rng& r,
                    std::string* error);
    bool caste_row(const School& s, const std::string& year, const Enrolment& e, Rng& r,
                   std::string* error);
    bool exam_rows(const School& s, const std::string& year, int y, const Enrolment& e, Rng& r,
                   std::string* error);
    bool general_rows(const School& s, const std::string& year, const Enrolment& e,
                      const YearFigures& f, std::string* error);
    void add_to_level_sums(const School& s, long index, int y, int pupils);
    bool population(std::string* error);
    bool level_tables(std::string* error);

    rt::db::Transaction& tran_;
    DemoOptions opt_;
    Shape shape_;
    // Filled by geography() and indexed by village number; school names and cluster names are made
    // from it later.
    std::vector<std::string> village_names_;
    std::vector<int> habitations_;  // per village

    // Borrowed pointers to the objects all_ owns; they are null until make_inserters() has run.
    Inserter *block_ = nullptr, *cluster_ = nullptr, *village_ = nullptr, *district_ = nullptr,
             *school_ = nullptr, *master_ = nullptr, *teacher_ = nullptr, *enrol_ = nullptr,
             *enrol2_ = nullptr, *disab_ = nullptr, *caste_ = nullptr, *exam_ = nullptr,
             *incent_ = nullptr, *totenr_ = nullptr, *gen_ = nullptr, *stud_all_ = nullptr,
             *stud_sc_ = nullptr, *stud_st_ = nullptr, *pop_ = nullptr, *dpopul_ = nullptr,
             *distvar_ = nullptr, *blkvar_ = nullptr, *clsvar_ = nullptr, *schvar_ = nullptr;
    // Owns the loaders and also sets the order in which run() flushes them.
    std::vector<std::unique_ptr<Inserter>> all_;

    // Sums for the level tables, per year: total enrolment and schools.
    std::vector<std::vector<long>> cluster_pupils_, cluster_schools_, block_pupils_;
    // One sum per year, for the district with code "0001" only, since level_tables() writes no
    // other district row.
    std::vector<long> district1_pupils_;
};

void Generator::make_inserters() {
    auto add = [&](Inserter*& slot, const char* table, std::vector<std::string> cols) {
        // Held through unique_ptr so that growth of the vector moves only the pointers. With the
        // loaders stored directly, the addresses handed out so far would become invalid.
        all_.push_back(std::make_unique<Inserter>(tran_, table, cols));
        slot = all_.back().get();
    };
    const std::vector<std::string> bg{"B", "G"};
    add(block_, "KAVO2K_BLOCK", {"BLKCD", "BLKNAME"});
    add(cluster_, "KAVO2K_CLUSTER",
        {"CL_CODE", "AC_YEAR", "CL_NAME", "BLKCD", "CRCNAME", "NOSCHOOL"});
    add(village_, "KAVO2K_VILLAGE", {"VILCODE", "VILNAME", "BLKCD", "RURURB", "HABNO"});
    add(district_, "MARLS_DISTRICT", {"DISTCD", "DISTNAME"});
    add(school_, "KAVO2K_SCHOOL",
        {"SCHCODE", "SCHNAME", "BLKCD", "VILCODE", "CLCODE", "PINCODE", "YEARESTD"});
    add(master_, "KAVO2K_MASTER", kMasterColumns);
    add(teacher_, "KAVO2K_TEACHER", kTeacherColumns);
    add(enrol_, "KAVO2KV_ENROLAGE",
        numbered({"SCHCODE", "AC_YEAR", "CLCODE"}, "C%d%s", 1, 8, bg, {"TOTBOYS", "TOTGIRLS"}));
    {
        // All eight pairs of new admissions come first and all repeaters after them, so
        // class_rows() must hold back the repeaters until its loop over the classes is done.
        auto c = numbered({"SCHCODE", "AC_YEAR", "CLCODE"}, "C%d_NEW_%s", 1, 8, bg);
        auto r = numbered({}, "C%d_REP_%s", 1, 8, bg, {"TOT_REP_B", "TOT_REP_G"});
        c.insert(c.end(), r.begin(), r.end());
        add(enrol2_, "KAVO2KV_ENROLAGE2", c);
    }
    {
        // The same layout twice over: eight pairs and their totals for DIS, then eight pairs and
        // totals for MED.
        auto c = numbered({"SCHCODE", "AC_YEAR", "CLCODE"}, "C%d_DIS_%s", 1, 8, bg,
                          {"TOT_DIS_BOYS", "TOT_DIS_GIRLS"});
        auto m = numbered({}, "C%d_MED_%s", 1, 8, bg, {"TOT_MED_BOYS", "TOT_MED_GIRLS"});
        c.insert(c.end(), m.begin(), m.end());
        add(disab_, "KAVO2KV_DISABILITY", c);
    }
    add(caste_, "KAVO2K_ENRCASTE",
        {"SCHCODE", "AC_YEAR", "CLCODE", "PRSC_B", "PRSC_G", "PRST_B", "PRST_G", "PROBC_B",
         "PROBC_G", "PRGEN_B", "PRGEN_G", "UPSC_B", "UPSC_G", "UPST_B", "UPST_G", "UPOBC_B",
         "UPOBC_G", "UPGEN_B", "UPGEN_G"});
    {
        // The first sixteen columns after the keys run by measure, then class, then sex: ENROL5B,
        // ENROL5G, ENROL7B, ENROL7G, APPEAR5B. The next 32 run by kind, letter and sex: TEXT_AB,
        // TEXT_AG, TEXT_CB. exam_rows() follows both orders.
        std::vector<std::string> c{"SCHCODE", "AC_YEAR", "CLCODE"};
        for (const char* k : {"ENROL", "APPEAR", "TPASSED", "PASSM60"})
            for (const char* cl : {"5", "7"})
                for (const char* s : {"B", "G"}) c.push_back(std::string(k) + cl + s);
        for (const char* k : {"TEXT", "STATION", "UNIFORM", "ATTEND"})
            for (const char* cat : {"A", "C", "T", "O"})
                for (const char* s : {"B", "G"}) c.push_back(std::string(k) + "_" + cat + s);
        add(exam_, "KAVO2K_ENRCENTXAM", c);
        std::vector<std::string> u{"SCHCODE", "AC_YEAR", "CLCODE"};
        for (const char* k : {"UPTEXT", "UPSTATION", "UPUNIFORM", "UPATTEND"})
            for (const char* cat : {"A", "C", "T", "O"})
                for (const char* s : {"B", "G"}) u.push_back(std::string(k) + "_" + cat + s);
        add(incent_, "KAVO2K_INCENTIVES", u);
    }
    // This table has no total columns, so class_rows() leaves it out when it appends the totals.
    add(totenr_, "MARLS_TOTENROLMENT", numbered({"SCHCD", "AC_YEAR"}, "C%d_TOT%s", 1, 8, bg));
    add(gen_, "B_GEN_MAST",
        {"SCHCODE", "AC_YEAR", "SCHMGT", "SCHCAT", "RURURB", "YEARESTD", "CLROOMS", "TCHSANCT",
         "TCHPOSN", "WORKDAYS", "TOTBOYS", "TOTGIRLS", "TOTSTUD", "TOTTCH"});
    const auto stud = numbered({"SCHCODE", "AC_YEAR"}, "C%d%s", 1, 8, bg, {"TOTBOYS", "TOTGIRLS"});
    add(stud_all_, "B_STUD_ALL", stud);
    add(stud_sc_, "B_STUD_SC", stud);
    add(stud_st_, "B_STUD_ST", stud);
    // Five groups of four figures, totals first and then SC, ST, OBC and GEN; the array indexes in
    // population() follow this order.
    add(pop_, "KAVO2K_POPULATION",
        {"BVHCODE",  "AC_YEAR",  "CODEID",  "BLKCD",   "TOT610B",  "TOT610G",
         "TOT1113B", "TOT1113G", "SC610B",  "SC610G",  "SC1113B",  "SC1113G",
         "ST610B",   "ST610G",   "ST1113B", "ST1113G", "OBC610B",  "OBC610G",
         "OBC1113B", "OBC1113G", "GEN610B", "GEN610G", "GEN1113B", "GEN1113G"});
    // Takes over the totals but only the 610 figures of SC and ST, so population() picks single
    // indexes for it.
    add(dpopul_, "B_DPOPUL",
        {"BLKCD", "AC_YEAR", "TOT610B", "TOT610G", "TOT1113B", "TOT1113G", "SC610B", "SC610G",
         "ST610B", "ST610G"});
    add(distvar_, "KAVO2K_DISTVAR", dv_columns("DISTCODE"));
    add(blkvar_, "KAVO2K_BLKVAR", dv_columns("BLKCD"));
    add(clsvar_, "KAVO2K_CLSVAR", dv_columns("CLCODE"));
    add(schvar_, "KAVO2K_SCHVAR", dv_columns("SCHCODE"));
}

bool Generator::geography(std::string* error) {
    // Blocks and districts share one stream, so district names depend on how many blocks were
    // named before them. Villages below draw from streams of their own.
    Rng names(opt_.seed, 0xB10C);
    for (long b = 0; b < shape_.blocks; ++b) {
        block_->row = {digits(b, 2), place_name(names)};
        if (!block_->insert(error)) return false;
    }
    for (long d = 0; d < shape_.districts; ++d) {
        district_->row = {district_code(shape_, d), place_name(names)};
        if (!district_->insert(error)) return false;
    }
    village_names_.resize(shape_.villages);
    for (long v = 0; v < shape_.villages; ++v) {
        Rng r(opt_.seed, 0x51A6E, v);
        village_names_[v] = place_name(r);
        const int habitations = r.range(1, 3);
        // Appended in village order, so that the index matches the village number, as population()
        // expects.
        habitations_.push_back(habitations);
        village_->row = {village_code(shape_, v), village_names_[v],
                         block_code(shape_, v / shape_.per_district), r.chance(85) ? 1 : 2,
                         habitations};
        if (!village_->insert(error)) return false;
    }
    return true;
}

bool Generator::school(long i, std::string* error) {
    // The positions matter: the code below treats numbers 1, 4 and 5 specially, and the weights
    // are listed in this order.
    static const char* const kKinds[] = {"Govt. Primary School",     "Govt. Middle School",
                                         "Municipal Primary School", "Saraswati Shishu Mandir",
                                         "Adarsh Vidyalaya",         "St. Mary's Convent School",
                                         "Rashtriya Prathmik Shala", "Kanya Pathshala"};
    // Keyed by the school's number; adding a draw in the middle changes the later figures of every
    // school, though not those of the other streams.
    Rng r(opt_.seed, 0x5C400L, i);
    School s;
    const long v = i / shape_.per_village;
    s.village = village_code(shape_, v);
    s.block = s.village.substr(0, 2);
    // The school number within the village counts from 1 in six digits. With ten schools to a
    // village, school 273 is the fourth of village 27 and gets "02022000004".
    s.code = s.village + digits(i % shape_.per_village + 1, 6);
    s.cluster = cluster_code(shape_, cluster_of(shape_, v));
    s.schcat = 1 + r.pick(std::array<int, 3>{60, 30, 10});
    s.first_class = s.schcat == 3 ? 6 : 1;
    s.last_class = s.schcat == 1 ? 5 : 8;
    // Category 1 draws evenly among the eight kinds; the others follow the weights, which favour
    // number 1.
    int kind = s.schcat == 1 ? r.range(0, 7) : r.pick(std::array<int, 8>{1, 6, 1, 2, 2, 1, 1, 1});
    // A school that ends with class 5 must not be called a middle school, so that draw becomes
    // kind 0, which thereby has two chances in eight.
    if (s.schcat == 1 && kind == 1) kind = 0;
    s.name = std::string(kKinds[kind]) + ", " + village_names_[v];
    s.rururb = r.chance(85) ? 1 : 2;
    // About 8 schools in 100 are founded in 1996 or later and so may be absent from the first
    // years. The latest is 2000, the start of the last academic year, so every school has at least
    // one year of rows.
    s.yearestd = r.chance(92) ? r.range(1950, 1995) : r.range(1996, 2000);
    s.schtype = 1 + r.pick(std::array<int, 3>{5, 10, 85});
    // Kinds 4 and 5 get management 4 or 5 and the others 1 to 3. exam_rows() relies on this split
    // when it decides how far the incentives reach.
    s.schmgt =
        kind == 5 || kind == 4 ? 4 + r.range(0, 1) : 1 + r.pick(std::array<int, 3>{70, 10, 20});
    s.resitype = r.chance(5) ? r.range(1, 2) : 0;
    s.size = r.range(8, 60);
    s.sc_pct = r.range(8, 25);
    s.st_pct = r.range(2, 20);
    s.obc_pct = r.range(20, 40);

    school_->row = {s.code,    s.name, s.block, s.village, s.cluster, 300000 + r.range(1, 99999),
                    s.yearestd};
    if (!school_->insert(error)) return false;
    const auto& years = academic_years();
    for (int y = 0; y < static_cast<int>(years.size()); ++y) {
        // A school founded in 1999 has its first rows in "1999-00"; the three years before it are
        // passed over.
        if (year_start(years[y]) < s.yearestd) continue;
        if (!school_year(s, i, y, error)) return false;
    }
    return true;
}

// One school's year: its figures drawn in a fixed order from one stream, so
// that the same seed gives the same database; each step below takes the
// stream where the one before left it.
bool Generator::school_year(const School& s, long i, int y, std::string* error) {
    const std::string& year = academic_years()[y];
    // Keyed by school and year index, so one year's figures do not depend on how many years were
    // written before it.
    Rng r(opt_.seed, 0x7EA4L + i, y);
    // Must come first: master_row() works out the teaching posts from the pupils, and teachers()
    // needs those posts in turn.
    const Enrolment e = enrolment(s, y, r);
    YearFigures f;
    f.pupils = e.total_boys + e.total_girls;
    f.classes = s.last_class - s.first_class + 1;
    if (!master_row(s, year, y, f, r, error)) return false;
    // Does not take the stream r, because each teacher has one of their own; how many teachers
    // there are leaves the draws of the following steps alone.
    if (!teachers(s, i, y, year, f.tchposn, error)) return false;
    if (!class_rows(s, year, e, r, error)) return false;
    if (!caste_row(s, year, e, r, error)) return false;
    if (!exam_rows(s, year, y, e, r, error)) return false;
    if (!general_rows(s, year, e, f, error)) return false;
    // Only adds to sums in memory; level_tables() turns them into rows once every school is done.
    add_to_level_sums(s, i, y, f.pupils);
    return true;
}

// Enrolment by class and sex; schools grow a little every year.
Enrolment Generator::enrolment(const School& s, int y, Rng& r) {
    Enrolment e;
    for (int k = s.first_class; k <= s.last_class; ++k) {
        // Growth is 3 percent of the first year's size for each year, and each higher class has
        // one pupil less. Size 30 in year index 4 is 33; with a draw of +1, class 3 has 33 + 1 - 2
        // = 32.
        int n = s.size * (100 + 3 * y) / 100 + r.range(-5, 5) - (k - 1);
        // Needed for small schools: size 8 with a draw of -5 would give class 8 a count of -4.
        n = std::max(n, 2);
        int girls_pct = 44 + y + r.range(-6, 6);
        // Boys are what is left, so the two always add up to n. With n = 32 and 48 percent there
        // are 15 girls and 17 boys; with n = 2 there can be no girls at all.
        e.girls[k] = n * girls_pct / 100;
        e.boys[k] = n - e.girls[k];
        e.total_boys += e.boys[k];
        e.total_girls += e.girls[k];
    }
    return e;
}

// The master row.
bool Generator::master_row(const School& s, const std::string& year, int y, YearFigures& f, Rng& r,
                           std::string* error) {
    const int pupils = f.pupils, classes = f.classes;
    // One teacher for every 40 pupils, one more or less, kept within 1 and 20. The lower bound
    // gives each school at least one teacher row; the upper one keeps the numbers used in the
    // teachers' stream keys small.
    const int tchposn = std::max(1, std::min(pupils / 40 + r.range(-1, 1), 20));
    // Never below the posts filled, since the addition is not negative.
    const int tchsanct = tchposn + r.range(0, 2);
    const int clrooms = std::max(1, std::min(classes + r.range(-2, 2), 12));
    const int clgood = r.range(0, clrooms);
    // Each part is drawn from what the earlier ones left and the last takes the rest, so the three
    // always add up to clrooms.
    const int clmajor = r.range(0, clrooms - clgood);
    const int clminor = clrooms - clgood - clmajor;
    const int bldtype = 1 + r.pick(std::array<int, 5>{5, 10, 75, 5, 5});
    // Type 5 gets 0 in BLDPUCCA and BLDPPUCCA, 1 in BLDTENT and all its classes in CLSTENT; the
    // tests for 5 in the row below must stay in step with this one.
    const int pucca = bldtype == 5 ? 0 : r.range(0, 2);
    // Yes and no are stored as 1 and 2 throughout this row. The chance of a yes rises with the
    // year, here from 30 percent in the first to 62 in the fifth.
    const int electric = r.chance(30 + 8 * y) ? 1 : 2;
    const int water = 1 + r.pick(std::array<int, 5>{45, 15, 20, 10, 10});
    const int ntsanct = r.range(0, 2);
    const int workdays = r.range(180, 240);
    // Entries in braces are evaluated from left to right, so the draws inside the list have a
    // fixed order. Adding or moving one changes the values after it and everything the later steps
    // of this school's year take from the same stream.
    master_->row = {s.code,
                    year,
                    s.name,
                    s.rururb,
                    s.block,
                    s.village,
                    s.cluster,
                    s.yearestd,
                    s.schcat,
                    s.schtype,
                    s.schmgt,
                    s.resitype,
                    r.range(0, 4),
                    tchposn,
                    r.range(0, 2),
                    ntsanct,
                    r.range(0, ntsanct),
                    4,
                    r.chance(30) ? 19 : 0,
                    0,
                    0,
                    bldtype,
                    1 + r.pick(std::array<int, 3>{60, 30, 10}),
                    clrooms,
                    clgood,
                    clmajor,
                    clminor,
                    r.range(0, 3),
                    r.chance(60) ? 1 : 2,
                    r.chance(40 + 5 * y) ? 1 : 2,
                    r.chance(15 + 6 * y) ? 1 : 2,
                    electric,
                    1 + r.pick(std::array<int, 4>{30, 20, 20, 30}),
                    r.chance(25) ? 1 : 2,
                    clrooms + r.range(0, 2),
                    r.range(0, 4),
                    water,
                    r.chance(55) ? 1 : 2,
                    r.chance(10 + 3 * y) ? 1 : 2,
                    r.chance(8 + 3 * y) ? r.range(1, 3) : 0,
                    1,
                    pucca,
                    bldtype == 5 ? 0 : r.range(0, 1),
                    r.range(0, 1),
                    bldtype == 5 ? 1 : 0,
                    std::min(classes, clrooms),
                    r.range(0, 1),
                    r.range(0, 1),
                    bldtype == 5 ? classes : 0,
                    std::max(0, clrooms - 1),
                    r.range(0, 1),
                    r.range(0, 1),
                    0,
                    r.chance(20) ? 1 : 2,
                    s.resitype ? 1 : 2,
                    workdays,
                    r.chance(10) ? 1 : 2,
                    tchsanct};
    if (!master_->insert(error)) return false;
    // Passed on so that the general analysis table repeats the same figures and teachers() writes
    // as many rows as the master row states.
    f.tchposn = tchposn;
    f.tchsanct = tchsanct;
    f.clrooms = clrooms;
    f.workdays = workdays;
    return true;
}

// Teachers in position.
bool Generator::teachers(const School& s, long i, int y, const std::string& year, int tchposn,
                         std::string* error) {
    using rt::Value;
    for (int t = 1; t <= tchposn; ++t) {
        // There are at most 20 teachers, well below 64, so i * 64 + t gives each teacher of each
        // school a number of their own.
        Rng tr(opt_.seed, 0x7C4L + i * 64 + t, y);
        const int sex = tr.chance(40 + 2 * y) ? 2 : 1;
        const int born = tr.range(1945, 1978);
        const int caste = 1 + tr.pick(std::array<int, 4>{50, 18, 10, 22});
        // The teacher code is the school code and a three-digit serial, "02022000004" and "001".
        // The joining year lies 20 to 35 years after birth but not past 1999. UDV1 and UDV2 hold
        // hundredths and UDV3 quarters or nothing; finer fractions would need the rounding that is
        // switched off while a new file is loaded.
        teacher_->row = {s.code,
                         year,
                         t,
                         s.schmgt,
                         s.schcat,
                         s.rururb,
                         s.cluster,
                         s.code + digits(t, 3),
                         std::string(one_of(tr, kFirstNames)) + " " + one_of(tr, kLastNames),
                         sex,
                         rt::DateTime{born, tr.range(1, 12), tr.range(1, 28)},
                         caste,
                         1 + tr.pick(std::array<int, 3>{75, 15, 10}),
                         std::max(born + 20, std::min(1999, born + tr.range(20, 35))),
                         1 + tr.pick(std::array<int, 5>{5, 25, 35, 25, 10}),
                         1 + tr.pick(std::array<int, 4>{15, 60, 20, 5}),
                         s.schcat == 1 ? 1 : tr.range(1, 3),
                         tr.range(1, 9),
                         tr.range(8, 12),
                         tr.range(8, 12),
                         tr.range(0, 10),
                         tr.range(0, 6),
                         tr.range(0, 5),
                         tr.range(0, 3),
                         tr.range(0, 20),
                         tr.range(0, 9),
                         tr.range(0, 99999) / 100.0,
                         tr.range(0, 50000) / 100.0,
                         tr.chance(50) ? Value(tr.range(0, 1000) / 4.0) : Value(),
                         Value(),
                         Value(),
                         Value(),
                         Value(),
                         Value(),
                         Value(),
                         Value()};
        if (!teacher_->insert(error)) return false;
    }
    return true;
}

// Enrolment, new admissions and repeaters, disability and medium.
bool Generator::class_rows(const School& s, const std::string& year, const Enrolment& e, Rng& r,
                           std::string* error) {
    using rt::Value;
    // Seven rows are started with their keys and then grown side by side in one pass over the
    // classes. All eight classes add their values, taught or not, because a row must fill every
    // column of its table.
    enrol_->row = {s.code, year, s.cluster};
    totenr_->row = {s.code, year};
    stud_all_->row = {s.code, year};
    stud_sc_->row = {s.code, year};
    stud_st_->row = {s.code, year};
    enrol2_->row = {s.code, year, s.cluster};
    disab_->row = {s.code, year, s.cluster};
    // Held back until after the loop, since their columns follow the complete set of new-admission
    // or disability columns.
    std::vector<Value> rep, med;
    int rep_b = 0, rep_g = 0, dis_b = 0, dis_g = 0, med_b = 0, med_g = 0, sc_b = 0, sc_g = 0,
        st_b = 0, st_g = 0;
    std::vector<Value> dis;
    for (int k = 1; k <= 8; ++k) {
        const bool taught = k >= s.first_class && k <= s.last_class;
        // Writes 0 for classes outside the school's range, whatever was drawn.
        auto v = [&](int n) { return taught ? Value(n) : Value(0); };
        const int b = e.boys[k], g = e.girls[k];
        for (Inserter* ins : {enrol_, totenr_, stud_all_}) {
            ins->row.push_back(v(b));
            ins->row.push_back(v(g));
        }
        const int scb = r.share(b, s.sc_pct), scg = r.share(g, s.sc_pct);
        const int stb = r.share(b, s.st_pct), stg = r.share(g, s.st_pct);
        stud_sc_->row.push_back(v(scb));
        stud_sc_->row.push_back(v(scg));
        stud_st_->row.push_back(v(stb));
        stud_st_->row.push_back(v(stg));
        sc_b += scb, sc_g += scg, st_b += stb, st_g += stg;
        const int rb = r.share(b, 8), rg = r.share(g, 7);
        // In the entry class everyone who does not repeat is new: 20 boys with 2 repeaters make 18
        // admissions. For a school of classes 6 to 8 the entry class is 6. Other classes get about
        // 3 percent.
        const int nb = k == s.first_class ? b - rb : r.share(b, 3);
        const int ng = k == s.first_class ? g - rg : r.share(g, 3);
        enrol2_->row.push_back(v(nb));
        enrol2_->row.push_back(v(ng));
        rep.push_back(v(rb));
        rep.push_back(v(rg));
        rep_b += rb, rep_g += rg;
        // Drawn for untaught classes too, unlike the shares, so this line and the next move the
        // stream in all eight rounds.
        const int db = r.range(0, 100) < 12 ? r.range(1, 2) : 0;
        const int dg = r.range(0, 100) < 10 ? r.range(1, 2) : 0;
        const int mb = r.share(b, 3), mg = r.share(g, 3);
        // Capped at the class size, because a very small class may have fewer boys or girls than
        // were drawn.
        dis.push_back(v(std::min(db, b)));
        dis.push_back(v(std::min(dg, g)));
        med.push_back(v(mb));
        med.push_back(v(mg));
        // Added only for taught classes, so the totals match the values v() let through.
        if (taught) dis_b += std::min(db, b), dis_g += std::min(dg, g), med_b += mb, med_g += mg;
    }
    // Only these two take the enrolment totals here; the others have sums of their own or no total
    // columns.
    for (Inserter* ins : {enrol_, stud_all_}) {
        ins->row.push_back(e.total_boys);
        ins->row.push_back(e.total_girls);
    }
    stud_sc_->row.push_back(sc_b);
    stud_sc_->row.push_back(sc_g);
    stud_st_->row.push_back(st_b);
    stud_st_->row.push_back(st_g);
    enrol2_->row.insert(enrol2_->row.end(), rep.begin(), rep.end());
    enrol2_->row.push_back(rep_b);
    enrol2_->row.push_back(rep_g);
    disab_->row.insert(disab_->row.end(), dis.begin(), dis.end());
    disab_->row.push_back(dis_b);
    disab_->row.push_back(dis_g);
    disab_->row.insert(disab_->row.end(), med.begin(), med.end());
    disab_->row.push_back(med_b);
    disab_->row.push_back(med_g);
    // Inserted only now that every row has its full width; the first failure ends the school's
    // year.
    for (Inserter* ins : {enrol_, totenr_, stud_all_, stud_sc_, stud_st_, enrol2_, disab_}) {
        if (!ins->insert(error)) return false;
    }
    return true;
}

// Enrolment by caste, primary and upper primary.
bool Generator::caste_row(const School& s, const std::string& year, const Enrolment& e, Rng& r,
                          std::string* error) {
    using rt::Value;
    caste_->row = {s.code, year, s.cluster};
    for (int lvl = 0; lvl < 2; ++lvl) {
        int b = 0, g = 0;
        // Classes 1 to 5 in the first round and 6 to 8 in the second. A school without one of the
        // levels contributes zeros, because its untaught classes hold 0.
        for (int k = lvl ? 6 : 1; k <= (lvl ? 8 : 5); ++k) b += e.boys[k], g += e.girls[k];
        const int scb = r.share(b, s.sc_pct), scg = r.share(g, s.sc_pct);
        const int stb = r.share(b, s.st_pct), stg = r.share(g, s.st_pct);
        // With the percentages school() draws, the three shares stay below the total even at their
        // largest offsets. The limit keeps the remainder below from going negative if those ranges
        // are ever widened.
        const int ob = std::min(b - scb - stb, r.share(b, s.obc_pct));
        const int og = std::min(g - scg - stg, r.share(g, s.obc_pct));
        // The last pair is what remains, so the four groups of a level add up exactly to its
        // enrolment.
        caste_->row.insert(caste_->row.end(),
                           {Value(scb), Value(scg), Value(stb), Value(stg), Value(ob), Value(og),
                            Value(b - scb - stb - ob), Value(g - scg - stg - og)});
    }
    return caste_->insert(error);
}

// Examinations of classes 5 and 7, then the incentives.
bool Generator::exam_rows(const School& s, const std::string& year, int y, const Enrolment& e,
                          Rng& r, std::string* error) {
    using rt::Value;
    exam_->row = {s.code, year, s.cluster};
    // The same order as the columns: class 5 boys and girls, then class 7 boys and girls.
    std::array<int, 4> enrolled{e.boys[5], e.girls[5], e.boys[7], e.girls[7]};
    std::array<int, 4> appear{}, passed{};
    for (int j = 0; j < 4; ++j) exam_->row.push_back(enrolled[j]);
    // Each stage is a share of the one before, so nobody passes without appearing. With no offsets
    // in year index 2, 40 enrolled give 38 appearing, 31 passing at 84 percent and 12 in the top
    // group.
    for (int j = 0; j < 4; ++j) exam_->row.push_back(appear[j] = r.share(enrolled[j], 95));
    for (int j = 0; j < 4; ++j) exam_->row.push_back(passed[j] = r.share(appear[j], 82 + y));
    for (int j = 0; j < 4; ++j) exam_->row.push_back(r.share(passed[j], 40));
    auto incentives = [&](Inserter* ins, int from, int to, int reach) {
        int b = 0, g = 0;
        for (int k = from; k <= to; ++k) b += e.boys[k], g += e.girls[k];
        for (int kind = 0; kind < 4; ++kind) {
            // The fourth kind reaches a third as many: 60 becomes 20, 45 becomes 15 and 5 becomes
            // 1.
            const int pct = kind == 3 ? reach / 3 : reach;
            // Girls are reached ten points more often than boys.
            const int ab = r.share(b, pct), ag = r.share(g, pct + 10);
            // These are shares of the pupils reached, not of the enrolment, so no group can exceed
            // the receivers in its row.
            const int cb = r.share(ab, s.sc_pct), cg = r.share(ag, s.sc_pct);
            const int tb = r.share(ab, s.st_pct), tg = r.share(ag, s.st_pct);
            ins->row.insert(ins->row.end(),
                            {Value(ab), Value(ag), Value(cb), Value(cg), Value(tb), Value(tg),
                             Value(r.share(ab, s.obc_pct)), Value(r.share(ag, s.obc_pct))});
        }
    };
    // Fills the 32 incentive columns that end the examination row, for classes 1 to 5. Classes 6
    // to 8 go into a table of their own below, at a lower reach for management 1 to 3.
    incentives(exam_, 1, 5, s.schmgt <= 3 ? 60 : 5);
    if (!exam_->insert(error)) return false;
    incent_->row = {s.code, year, s.cluster};
    incentives(incent_, 6, 8, s.schmgt <= 3 ? 45 : 5);
    return incent_->insert(error);
}

// The general analysis table and the school's derived variable.
bool Generator::general_rows(const School& s, const std::string& year, const Enrolment& e,
                             const YearFigures& f, std::string* error) {
    // Repeats figures already written elsewhere and draws nothing, so this table agrees with the
    // master and enrolment rows. The posts filled appear twice, as TCHPOSN and as TOTTCH.
    gen_->row = {s.code,       year,          s.schmgt,   s.schcat,  s.rururb,
                 s.yearestd,   f.clrooms,     f.tchsanct, f.tchposn, f.workdays,
                 e.total_boys, e.total_girls, f.pupils,   f.tchposn};
    if (!gen_->insert(error)) return false;
    schvar_->row = {s.code, year, f.pupils};
    for (int k = 2; k <= 20; ++k) schvar_->row.push_back(0);
    return schvar_->insert(error);
}

// The school's pupils in the sums of its cluster, block and district.
void Generator::add_to_level_sums(const School& s, long i, int y, int pupils) {
    // Uses the same divisions as school(), so the sums land on the cluster and block whose codes
    // the school carries.
    const long v = i / shape_.per_village;
    const long c = cluster_of(shape_, v);
    cluster_pupils_[y][c] += pupils;
    // Counts only the years in which the school exists, so NOSCHOOL can rise from year to year.
    cluster_schools_[y][c] += 1;
    block_pupils_[y][v / shape_.per_district / shape_.per_block] += pupils;
    // The first four characters of a school code are its district.
    if (s.code.compare(0, 4, "0001") == 0) district1_pupils_[y] += pupils;
}

// Population by habitation, summed up to village, district and block rows.
bool Generator::population(std::string* error) {
    const auto& years = academic_years();
    const int groups = 20;  // TOT610B .. GEN1113G
    for (int y = 0; y < static_cast<int>(years.size()); ++y) {
        // Starts at zero for every year; the arrays are value-initialised by the vector.
        std::vector<std::array<long, groups>> district(shape_.districts), block(shape_.blocks);
        // The level goes into CODEID: 0 for a district, 1 for a block, 2 for a village and 3 for a
        // habitation.
        auto put = [&](const std::string& code, int level, const std::array<long, groups>& v) {
            pop_->row = {code, years[y], level, code};
            for (long n : v) pop_->row.push_back(static_cast<long long>(n));
            return pop_->insert(error);
        };
        for (long vi = 0; vi < shape_.villages; ++vi) {
            const int habitations = habitations_[vi];
            std::array<long, groups> village{};
            const std::string vcode = village_code(shape_, vi);
            for (int h = 1; h <= habitations; ++h) {
                // A village has at most three habitations, so vi * 8 + h gives every habitation a
                // number of its own.
                Rng r(opt_.seed, 0x4AB00L + vi * 8 + h, y);
                std::array<long, groups> hab{};
                // Totals of boys and girls 6-10 and 11-13, then their split by caste.
                const long base = r.range(30, 160) * (100 + 2 * y) / 100;
                // Girls are derived from boys and the older group from the younger. A draw of 100
                // in year index 4 makes 108 boys of 6-10; at 90 percent there are 97 girls, then
                // 64 boys and 57 girls of 11-13.
                hab[0] = base, hab[1] = base * r.range(88, 98) / 100;
                hab[2] = base * 6 / 10, hab[3] = hab[2] * r.range(85, 98) / 100;
                const int sc = r.range(8, 25), st = r.range(2, 20), obc = r.range(20, 40);
                for (int j = 0; j < 4; ++j) {
                    // Places 0 to 3 hold the totals and each caste group takes the next four. The
                    // last group is found by subtraction, so the groups add up to the totals in
                    // spite of the rounding; the three percentages reach 85 at most, which keeps
                    // it from going negative.
                    hab[4 + j] = hab[j] * sc / 100;
                    hab[8 + j] = hab[j] * st / 100;
                    hab[12 + j] = hab[j] * obc / 100;
                    hab[16 + j] = hab[j] - hab[4 + j] - hab[8 + j] - hab[12 + j];
                }
                if (!put(vcode + digits(h, 2), 3, hab)) return false;
                // Higher levels are sums of the rows already written, never draws, so every level
                // agrees with the one below it.
                for (int j = 0; j < groups; ++j) village[j] += hab[j];
            }
            if (!put(vcode, 2, village)) return false;
            dpopul_->row = {vcode, years[y]};
            // Leaves out 6, 7, 10 and 11, the 1113 figures of SC and ST, for which this table has
            // no columns.
            for (int j : {0, 1, 2, 3, 4, 5, 8, 9})
                dpopul_->row.push_back(static_cast<long long>(village[j]));
            if (!dpopul_->insert(error)) return false;
            const long d = vi / shape_.per_district;
            for (int j = 0; j < groups; ++j) district[d][j] += village[j];
        }
        for (long d = 0; d < shape_.districts; ++d) {
            // Possible only after the loop over all villages, when the district sums are complete;
            // the blocks wait for the districts in the same way.
            if (!put(district_code(shape_, d), 0, district[d])) return false;
            for (int j = 0; j < groups; ++j) block[d / shape_.per_block][j] += district[d][j];
        }
        for (long b = 0; b < shape_.blocks; ++b) {
            if (!put(digits(b, 2), 1, block[b])) return false;
        }
    }
    return true;
}

// Writes the sums that add_to_level_sums() gathered, so it must run after the last school.
bool Generator::level_tables(std::string* error) {
    const auto& years = academic_years();
    // Expects key, year and DV1 in the row already and fills DV2 to DV20.
    auto zeros = [](Inserter* ins) {
        for (int k = 2; k <= 20; ++k) ins->row.push_back(0);
    };
    for (int y = 0; y < static_cast<int>(years.size()); ++y) {
        distvar_->row = {"0001", years[y], static_cast<long long>(district1_pupils_[y])};
        zeros(distvar_);
        if (!distvar_->insert(error)) return false;
        for (long b = 0; b < shape_.blocks; ++b) {
            blkvar_->row = {digits(b, 2), years[y], static_cast<long long>(block_pupils_[y][b])};
            zeros(blkvar_);
            if (!blkvar_->insert(error)) return false;
        }
        for (long c = 0; c < static_cast<long>(cluster_pupils_[y].size()); ++c) {
            // Finds the first village a cluster number would have. With five villages to a
            // district, cluster 5 starts at village 8, while cluster 6 would start at 11, which
            // belongs to the next district and is skipped.
            const long first_village = (c / 4) * shape_.per_district + (c % 4) * 3;
            if (first_village >= shape_.villages || first_village / shape_.per_district != c / 4)
                continue;  // a cluster number that the district does not have
            const std::string code = cluster_code(shape_, c);
            // Within bounds only because of the test above; the cluster is named after its first
            // village.
            const std::string& name = village_names_[first_village];
            cluster_->row = {code,
                             years[y],
                             name + " Cluster",
                             code.substr(0, 2),
                             "CRC " + name,
                             static_cast<long long>(cluster_schools_[y][c])};
            if (!cluster_->insert(error)) return false;
            clsvar_->row = {code, years[y], static_cast<long long>(cluster_pupils_[y][c])};
            zeros(clsvar_);
            if (!clsvar_->insert(error)) return false;
        }
    }
    return true;
}

bool Generator::run(std::string* error) {
    const size_t years = academic_years().size();
    // Four cluster numbers for each district, matching cluster_of(). The sums must have their full
    // size before the first school, which adds to them by index.
    cluster_pupils_.assign(years, std::vector<long>(shape_.districts * 4, 0));
    cluster_schools_.assign(years, std::vector<long>(shape_.districts * 4, 0));
    block_pupils_.assign(years, std::vector<long>(shape_.blocks, 0));
    district1_pupils_.assign(years, 0);
    // Has to precede geography(), which already writes through the loaders.
    make_inserters();
    // Comes before the schools, which take their village names from it, and before population(),
    // which reads the number of habitations.
    if (!geography(error)) return false;
    for (long i = 0; i < shape_.schools; ++i) {
        if (!school(i, error)) return false;
    }
    if (!population(error) || !level_tables(error)) return false;
    // Reached only when every table is complete. After an earlier failure nothing is flushed and
    // the caller rolls back.
    for (auto& ins : all_) {
        if (!ins->flush(error)) return false;
    }
    return true;
}

}  // namespace

// The position in this list is the year index that feeds the stream keys and the growth formulas.
// A year added at the end leaves the rows of the others as they were; one added in front changes
// them all.
const std::vector<std::string>& academic_years() {
    static const std::vector<std::string> years{"1996-97", "1997-98", "1998-99", "1999-00",
                                                "2000-01"};
    return years;
}

bool generate_demo(rt::db::Transaction& tran, const DemoOptions& options, std::string* error) {
    // Checked before the generator exists, because its constructor already divides by sizes
    // derived from this number.
    if (options.schools < 1 || options.schools > 10'000'000) {
        if (error) *error = "the number of schools must be from 1 to 10000000";
        return false;
    }
    Generator gen(tran, options);
    if (!gen.run(error)) {
        // The error text was copied when the insert failed, so the rollback cannot replace it.
        tran.Rollback();
        return false;
    }
    if (tran.Commit() != 0) {
        if (error) *error = "commit of the demo data: " + tran.SQLErrText;
        return false;
    }
    return true;
}

namespace {

// The triggers that round numbers written to NUMBER(p,s) columns cost more per
// row than the insert itself. The generator writes values that need no
// rounding (whole numbers, hundredths and quarters), so a new file is loaded
// without the insert triggers and gets them back, as they were, afterwards.
struct SuspendedTriggers {
    // The complete CREATE TRIGGER statements as the database stores them, ready to be run again
    // unchanged.
    std::vector<std::string> texts;
};

bool suspend_insert_triggers(rt::db::Transaction& tran, SuspendedTriggers& out,
                             std::string* error) {
    // Names are collected first and the triggers dropped only after the cursor is closed, so that
    // the schema table does not change while it is being read.
    std::vector<std::string> names;
    rt::db::Cursor c =
        tran.Declare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    if (c.Open() != 0) {
        if (error) *error = "reading the rounding triggers: " + tran.SQLErrText;
        return false;
    }
    std::string name, text;
    long rc;
    // Fetch gives 0 for a row and 100 at the end; any other code ends the loop too and is reported
    // as an error below.
    while ((rc = c.Fetch({&name, &text})) == 0) {
        // Takes only names that begin with "telvane_round_" and end in "_ins"; every other trigger
        // stays active during the load.
        if (name.rfind("telvane_round_", 0) != 0 || name.size() < 4 ||
            name.compare(name.size() - 4, 4, "_ins") != 0)
            continue;
        names.push_back(name);
        out.texts.push_back(text);
    }
    c.Close();
    if (rc != 100) {
        if (error) *error = "reading the rounding triggers: " + tran.SQLErrText;
        return false;
    }
    for (const std::string& n : names) {
        // A failure here leaves some triggers dropped. The only caller then discards the whole
        // file, so nothing is put back.
        if (tran.ExecuteImmediate("DROP TRIGGER \"" + n + "\"") != 0) {
            if (error) *error = "DROP TRIGGER " + n + ": " + tran.SQLErrText;
            return false;
        }
    }
    return true;
}

// Runs after the demo data is committed; from then on inserted values are rounded again.
bool restore_triggers(rt::db::Transaction& tran, const SuspendedTriggers& saved,
                      std::string* error) {
    for (const std::string& text : saved.texts) {
        if (tran.ExecuteImmediate(text) != 0) {
            if (error) *error = "restoring a rounding trigger: " + tran.SQLErrText;
            return false;
        }
    }
    return true;
}

}  // namespace

bool make_demo_database(const std::string& path, const DemoOptions& options, std::string* error) {
    if (rt::db::Transaction::names_server(path)) {
        rt::db::Transaction tran;
        tran.DBParm = "Connectstring='DSN=" + path + "'";
        tran.LogID = options.user;
        if (tran.Connect() != 0) {
            if (error) *error = "cannot connect to the server: " + tran.SQLErrText;
            return false;
        }
        if (tran.run_server_script(embedded::server_sql) != 0) {
            if (error) *error = "the server's dialect script: " + tran.SQLErrText;
            return false;
        }
        // The steps depend on one another in this order and && stops at the first failure, so the
        // error text is that step's. Triggers are not suspended here, because that step reads
        // sqlite_master, which exists only in SQLite.
        bool ok = run_script(tran, embedded::schema_sql, error) && seed_system_rows(tran, error) &&
                  generate_demo(tran, options, error) &&
                  run_script(tran, embedded::indexes_sql, error);
        // Undoes only what is not yet committed. The system rows and the demo data commit on their
        // own, so a server whose load failed late can hold tables and rows and no longer counts as
        // empty.
        if (!ok) tran.Rollback();
        tran.Disconnect();
        return ok;
    }
    std::error_code ec;
    // Looks at the link itself and does not follow it, so a symbolic link that points nowhere also
    // counts as an existing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        if (error) *error = "The database file exists already: " + path;
        return false;
    }
    // Built under a name of its own beside `path` and renamed to it only when
    // complete: an interrupted run leaves no file at `path` that looks like a
    // database but holds no data.
    std::string building = path + ".incomplete-XXXXXX";
    // mkstemp writes the chosen letters over the X's, which is why it gets the string's own
    // buffer; afterwards the name is one no other file had.
    const int fd = ::mkstemp(building.data());
    if (fd < 0) {
        if (error) *error = "Cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    // Only the name is wanted, so the empty file goes away and create_database() starts from a
    // path with nothing there.
    std::filesystem::remove(building, ec);
    if (!rt::db::Transaction::create_database(building, error)) return false;
    bool ok = false;
    {
        // The inner block ends the transaction's life before the file is renamed or removed.
        rt::db::Transaction tran;
        tran.DBParm = "Connectstring='DSN=" + building + "'";
        if (tran.Connect() != 0) {
            if (error) *error = "cannot open " + building + ": " + tran.SQLErrText;
        } else {
            // Indexes come last: loading into unindexed tables is much faster.
            SuspendedTriggers triggers;
            // Triggers are dropped after the system rows, which are therefore still rounded on
            // insert, and come back before the indexes are built. All of it must succeed for the
            // file to be kept.
            ok = run_script(tran, embedded::schema_sql, error) && seed_system_rows(tran, error) &&
                 suspend_insert_triggers(tran, triggers, error) &&
                 generate_demo(tran, options, error) && restore_triggers(tran, triggers, error) &&
                 run_script(tran, embedded::indexes_sql, error);
            // Closed before the rename, so that no connection still works under the old name.
            tran.Disconnect();
        }
    }
    // Refuses to replace a file that has appeared at the path since the check at the top. That
    // case gives EEXIST, which is not one of the two codes that lead to the plain rename.
    if (ok && ::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without the no-replace rename takes a plain one.
        const int why = errno;
        // The first error number is kept because std::rename sets errno again; the message below
        // uses the second one when the plain rename was tried.
        if ((why != EINVAL && why != ENOSYS) || std::rename(building.c_str(), path.c_str()) != 0) {
            if (error)
                *error = "Cannot rename " + building + " to " + path + ": " +
                         std::strerror(why == EINVAL || why == ENOSYS ? errno : why);
            ok = false;
        }
    }
    // SQLite may leave its "-wal" and "-shm" files beside the database, so they are removed with
    // it. The error code only keeps remove() from throwing; a file that is not there is no
    // failure.
    if (!ok)
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(building + end, ec);
    return ok;
}

}  // namespace telvane_data
