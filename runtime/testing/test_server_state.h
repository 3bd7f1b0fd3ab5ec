#pragma once
// The state folder of the test run's throwaway database server, as
// scripts/pg_test_server.sh writes it: `server` (the connection text, on the
// server's first database), `password` (made for the run), or `skip` (why
// there is no server). Header only, so that the database tier's own tests
// read it without the windows.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rt::testing {

struct TestServerState {
    std::string conninfo;  // host=<socket folder> port=... dbname=postgres
    std::string user = "telvane_test";
    std::string password;
    std::string skip;  // set: no server to use, and why
};

// A small file's text without its line end.
inline std::string read_text_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

inline TestServerState read_test_server_state(const std::filesystem::path& dir) {
    TestServerState s;
    if (std::filesystem::exists(dir / "skip")) {
        s.skip = read_text_file(dir / "skip");
    } else if (!std::filesystem::exists(dir / "server")) {
        s.skip =
            "no test server is running (CTest starts one; by hand: "
            "scripts/pg_test_server.sh start " +
            dir.string() + ")";
    } else {
        s.conninfo = read_text_file(dir / "server");
        s.password = read_text_file(dir / "password");
    }
    return s;
}

// The server's connection text with database `db` in place of the first one.
inline std::string server_text_with_database(std::string conninfo, const std::string& db) {
    const std::string first = "dbname=postgres";
    if (size_t at = conninfo.find(first); at != std::string::npos)
        conninfo.replace(at, first.size(), "dbname=" + db);
    return conninfo;
}

}  // namespace rt::testing
