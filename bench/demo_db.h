#pragma once
// The demo databases the window and variable benchmarks share: made once by
// the demo generator in the temp folder and reused, sized by the rows of a
// school-year table (B_GEN_MAST, the school master joined with the enrolment),
// which the generator gives about 4.84 of a school over its five years.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_util.h"
#include "data/demo.h"

namespace bench {

// The schools that give about `rows` school-year rows (484,111 rows for
// 100,000 schools, seed 1).
inline long schools_for_rows(long rows) {
    return std::max(1L, std::lround(static_cast<double>(rows) * 100000.0 / 484111.0));
}

// The path of the demo database of `schools` schools, made first when it is
// missing or `rebuild` asks for it. Built under a temporary name and renamed
// at the end, so an interrupted build is never taken for a finished one.
inline std::string demo_database(long schools, bool rebuild, const char* program) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "telvane_bench_demo";
    fs::create_directories(dir);
    const std::string path = (dir / ("demo_" + std::to_string(schools) + ".db")).string();
    if (!rebuild && fs::exists(path)) return path;
    std::printf("building a demo database of %ld schools in %s...\n", schools, path.c_str());
    std::fflush(stdout);
    const auto t0 = Clock::now();
    fs::remove(path);
    const std::string part = path + ".part";
    fs::remove(part);
    telvane_data::DemoOptions opt;
    opt.schools = static_cast<int>(schools);
    std::string err;
    must(telvane_data::make_demo_database(part, opt, &err), err, program);
    fs::rename(part, path);
    std::printf("  built in %.1f s\n", seconds_since(t0));
    return path;
}

}  // namespace bench
