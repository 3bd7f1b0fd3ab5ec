// telvane-demo-db PATH [--schools N] [--seed S] [--force] [--user U]
// Creates a demo database file (or fills an empty database on a server):
// the schema, the system rows and synthetic school statistics, the same for
// the same seed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/demo.h"
#include "runtime/db/transaction.h"

namespace {

// Returns 2, the exit code for a wrong command line, so main can write "return usage(...)";
// failures of the work itself return 1. A null message prints the help text alone.
int usage(const char* message) {
    if (message) std::fprintf(stderr, "telvane-demo-db: %s\n", message);
    std::fprintf(stderr,
                 "usage: telvane-demo-db PATH [--schools N] [--seed S] [--force] [--user U]\n"
                 "  PATH         a database file, or a server's empty database\n"
                 "               (postgresql://host/db or 'host=... dbname=...')\n"
                 "  --schools N  number of schools, 1 to 10000000 (default 400)\n"
                 "  --seed S     seed of the synthetic data (default 1)\n"
                 "  --force      replace PATH if it exists (a file only)\n"
                 "  --user U     the server login; the password comes from PGPASSWORD\n"
                 "               or ~/.pgpass, never from the command line\n");
    return 2;
}

// A whole number made of digits only, within [lo, hi].
bool parse_number(const char* text, unsigned long long lo, unsigned long long hi,
                  unsigned long long& out) {
    // A null text means the option was the last argument and has no value. On every failure out
    // keeps its old value.
    if (!text || !*text) return false;
    unsigned long long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Tests before multiplying, so v can neither pass hi nor wrap around. With hi 10000000 and
        // v 1000000, a next digit 0 gives the limit 1000000 and passes, while 5 gives 999999 and
        // is refused. hi must be at least 9, or the unsigned subtraction could wrap.
        if (v > (hi - (*p - '0')) / 10) return false;
        v = v * 10 + (*p - '0');
    }
    // The lower bound can be tested only once all digits are read, since the leading part of a
    // valid number may be below it.
    if (v < lo) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    telvane_data::DemoOptions options;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        unsigned long long v = 0;
        if (a == "--schools") {
            // The ++i consumes the value, so the loop doesn't read it again as PATH. In "--schools
            // --force" the second word is taken as the value and refused for not being digits.
            if (!parse_number(i + 1 < argc ? argv[++i] : nullptr, 1, 10'000'000, v))
                return usage("--schools needs a number from 1 to 10000000");
            // The upper bound of 10000000 makes the narrowing to int lossless.
            options.schools = static_cast<int>(v);
        } else if (a == "--seed") {
            // ~0ull is the largest unsigned long long, so the full range of the type is accepted,
            // including 0.
            if (!parse_number(i + 1 < argc ? argv[++i] : nullptr, 0, ~0ull, v))
                return usage("--seed needs a non-negative whole number");
            options.seed = v;
        } else if (a == "--user") {
            if (i + 1 >= argc) return usage("--user needs the server login");
            // Whatever follows is taken as the login, even if it starts with a dash.
            options.user = argv[++i];
        } else if (a == "--force") {
            force = true;
        } else if (a == "-h" || a == "--help") {
            return usage(nullptr);
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (path.empty()) {
            path = a;
        } else {
            return usage("only one PATH may be given");
        }
    }
    if (path.empty()) return usage("no PATH given");
    // Checked before any file is touched, because the replacement below works by renaming files,
    // which has no meaning for a server.
    if (rt::db::Transaction::names_server(path) && force)
        return usage("--force replaces a file; on a server, give an empty database");

    std::error_code ec;
    // Decided once and used to the end: it selects the target name, the cleanup and the final
    // rename.
    const bool replace = std::filesystem::exists(path, ec);
    if (replace && !force) {
        std::fprintf(stderr, "telvane-demo-db: %s exists; use --force to replace it\n",
                     path.c_str());
        return 1;
    }
    // Reached only with --force. Refusing here avoids building a whole database before the rename
    // could fail.
    if (replace && std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "telvane-demo-db: %s is a directory\n", path.c_str());
        return 1;
    }
    // A replaced file is made beside the old one and moved over it only when
    // complete, so a failure leaves the old file as it was.
    const std::string target = replace ? path + ".new" : path;
    if (replace) std::filesystem::remove(target, ec);  // left by an earlier failed run
    // A steady clock keeps the reported time right even if the system time is changed during the
    // run.
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!telvane_data::make_demo_database(target, options, &error)) {
        std::fprintf(stderr, "telvane-demo-db: %s\n", error.c_str());
        return 1;
    }
    if (replace) {
        // Runs only after make_demo_database has succeeded. Both names lie in the same directory,
        // so the file is renamed in place rather than carried to another location.
        std::filesystem::rename(target, path, ec);
        if (ec) {
            std::fprintf(stderr, "telvane-demo-db: cannot replace %s: %s\n", path.c_str(),
                         ec.message().c_str());
            // Comes after the message is printed, since remove overwrites ec. The finished copy is
            // discarded and the run counts as failed.
            std::filesystem::remove(target, ec);
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Prints path, not target, because by now the ".new" file has taken its final name. The seed
    // is shown so that the same data can be made again.
    std::printf("%s: %d schools, seed %llu, %.1f s\n", path.c_str(), options.schools,
                static_cast<unsigned long long>(options.seed), seconds);
    return 0;
}
