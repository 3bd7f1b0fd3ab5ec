#pragma once
// Timing and failure helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The best of three timed runs of f, in seconds, with `prepare` run untimed
// before each run.
template <class P, class F>
double best_of_three(P&& prepare, F&& f) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        prepare();
        auto t0 = Clock::now();
        f();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}
template <class F>
double best_of_three(F&& f) {
    return best_of_three([] {}, f);
}

// The best times of `rounds` runs of a and of b, taking turns, so that a
// machine busy with other work slows both alike; `prepare` runs untimed
// before each run of a.
template <class P, class A, class B>
std::pair<double, double> best_in_turns(int rounds, P&& prepare, A&& a, B&& b) {
    std::pair<double, double> best{1e30, 1e30};
    for (int i = 0; i < rounds; ++i) {
        prepare();
        auto t0 = Clock::now();
        a();
        best.first = std::min(best.first, seconds_since(t0));
        t0 = Clock::now();
        b();
        best.second = std::min(best.second, seconds_since(t0));
    }
    return best;
}
template <class A, class B>
std::pair<double, double> best_in_turns(int rounds, A&& a, B&& b) {
    return best_in_turns(
        rounds, [] {}, a, b);
}

// The arguments of a benchmark run at several sizes: `--rebuild` and sizes
// from argv[first] on (100,000 and 1,000,000 when none are given). Anything
// else prints `usage` and stops.
struct SizeArgs {
    bool rebuild = false;
    std::vector<long> sizes;
};
inline SizeArgs size_args(int argc, char** argv, int first, const char* usage) {
    SizeArgs args;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rebuild") {
            args.rebuild = true;
        } else if (long n = std::atol(a.c_str()); n > 0) {
            args.sizes.push_back(n);
        } else {
            std::fprintf(stderr, "%s\n", usage);
            std::exit(1);
        }
    }
    if (args.sizes.empty()) args.sizes = {100000, 1000000};
    return args;
}

// A benchmark whose setup or check fails says why and stops: its figures would mean nothing.
inline void must(bool ok, const std::string& what, const char* program) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", program, what.c_str());
        std::exit(1);
    }
}

}  // namespace bench
