#pragma once
// The peer of the benchmarks on a database server: psql's \copy of the same
// query to /dev/null, over the same connection text.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/bench_util.h"

namespace bench {

// Seconds psql takes; the server text goes as one argument, without a shell.
// `parallel` false runs the query without parallel workers, as the server
// runs a cursor's query (it never plans one for parallel workers): the peer
// of the same work for the program's reads.
inline double psql_copy(const std::string& server, const std::string& query, const char* program,
                        bool parallel = true) {
    const std::string copy = "\\copy (" + query + ") to /dev/null";
    const char* serial = "SET max_parallel_workers_per_gather = 0";
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (parallel)
            execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", server.c_str(), "-c",
                   copy.c_str(), static_cast<char*>(nullptr));
        else
            execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", server.c_str(), "-c",
                   serial, "-c", copy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    must(WIFEXITED(status) && WEXITSTATUS(status) == 0, "psql failed", program);
    return seconds_since(t0);
}

}  // namespace bench
