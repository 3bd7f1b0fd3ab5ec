#pragma once
// The peer of the benchmarks on a database server: psql's \copy of the same
// query to /dev/null, over the same connection text.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/bench_util.h"

namespace bench {

// Seconds psql takes; the server text goes as one argument, without a shell.
inline double psql_copy(const std::string& server, const std::string& query, const char* program) {
    const std::string copy = "\\copy (" + query + ") to /dev/null";
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", server.c_str(), "-c",
               copy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    must(WIFEXITED(status) && WEXITSTATUS(status) == 0, "psql failed", program);
    return seconds_since(t0);
}

}  // namespace bench
