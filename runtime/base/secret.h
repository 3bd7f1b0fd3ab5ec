#pragma once
// A password in memory lives only as long as the login needs it: the
// program's own copies are overwritten once it is done, and while a library
// holds one (the database server's client keeps it for its connection) the
// process writes no core file.

#include <string>

namespace rt {

// Overwrites every character the text's buffer holds (also those of a
// longer earlier value) and empties it.
void wipe(std::string& secret);

// While one lives, the process is not dumpable and its core-file limit is
// 0, so no core file (and no other user's debugger) sees what it holds.
// Holds nest; the last one gone restores what the first one found.
class NoCoreDumps {
  public:
    NoCoreDumps();
    ~NoCoreDumps();
    NoCoreDumps(const NoCoreDumps&) = delete;
    NoCoreDumps& operator=(const NoCoreDumps&) = delete;
};

}  // namespace rt
