#include "runtime/base/secret.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>
#include <mutex>

namespace rt {

void wipe(std::string& secret) {
    // Growing to the capacity writes over what lies past the current end.
    secret.resize(secret.capacity());
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

namespace {

struct CoreDumpState {
    std::mutex lock;
    int holds = 0;
    int dumpable = 1;  // as found at the first hold
    rlimit core{};     // as found at the first hold
    bool have_core = false;
};

CoreDumpState& core_dump_state() {
    static CoreDumpState s;
    return s;
}

}  // namespace

NoCoreDumps::NoCoreDumps() {
    CoreDumpState& s = core_dump_state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.holds++ > 0) return;
    s.dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    s.have_core = getrlimit(RLIMIT_CORE, &s.core) == 0;
    if (s.have_core) {
        rlimit none = s.core;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
}

NoCoreDumps::~NoCoreDumps() {
    CoreDumpState& s = core_dump_state();
    std::lock_guard<std::mutex> g(s.lock);
    if (--s.holds > 0) return;
    if (s.have_core) setrlimit(RLIMIT_CORE, &s.core);
    if (s.dumpable > 0) prctl(PR_SET_DUMPABLE, s.dumpable, 0, 0, 0);
}

}  // namespace rt
