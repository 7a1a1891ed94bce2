#pragma once

namespace fvm::test {

// An SQLite file system over the platform's own that fails one write or sync
// on purpose, as a full disk or a failing device would: the n-th xWrite or
// xSync (counted together from 1, over the database and its journal, while
// armed) writes half of its bytes, or nothing, and reports an I/O error.
// While it lives it is the default file system, so every connection opened
// meanwhile (the program's own through Qt included) goes through it.
class FaultyVfs {
public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // Starts counting from 0; the n-th write or sync from now fails (0: none).
    void arm(int failing);
    // Writes and syncs since arm().
    int count() const;
    // Stops failing and counting.
    void disarm();
};

}  // namespace fvm::test
