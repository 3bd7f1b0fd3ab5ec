#pragma once
// The peer of the benchmarks on a database server: psql's \copy of the same
// query to /dev/null, over the same connection text.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bench/bench_util.h"

namespace bench {

// Seconds psql takes; the server text goes as one argument, without a shell.
// `like_cursor` runs the query as the server runs a cursor's query on the
// program's connection: without parallel workers (the server plans none for
// a cursor) and without hashed grouping (the connection turns it off), the
// peer of the same work for the program's reads.
inline double psql_copy(const std::string& server, const std::string& query, const char* program,
                        bool like_cursor = false) {
    const std::string copy = "\\copy (" + query + ") to /dev/null";
    const char* settings = "SET max_parallel_workers_per_gather = 0; SET enable_hashagg = off";
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!like_cursor)
            execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", server.c_str(), "-c",
                   copy.c_str(), static_cast<char*>(nullptr));
        else
            execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", server.c_str(), "-c",
                   settings, "-c", copy.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    must(WIFEXITED(status) && WEXITSTATUS(status) == 0, "psql failed", program);
    return seconds_since(t0);
}

}  // namespace bench
