/*
 * Puts a thin layer between SQLite and the platform's default VFS, so that a chosen write or sync
 * can be made to fail. The FaultyVfs constructor registers the layer as the default; x_open then
 * wraps the files SQLite opens, and their calls reach the real file through METHODS. x_write and
 * x_sync first ask fails_now(), which counts in the one State shared by the callbacks and the
 * class; the other calls pass straight on. Connections opened meanwhile must be closed before the
 * destructor runs, since it clears the State that their callbacks read.
 */
#include "support/faulty_vfs.h"

#include <cstring>

#include <QtGlobal>

#include <sqlite3.h>

namespace fvm::test {

namespace {

// SQLite keeps the address of `vfs` while it is registered, so this must not move; the function
// static in state() gives it a fixed place.
struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    bool armed = false;
    // 0 matches no call, because fails_now() raises the count before it compares.
    int failing = 0;
    int count = 0;
};

State& state()
{
    static State s;
    return s;
}

// Our file: the methods below, then the real file as the real VFS opened it.
struct File {
    // Must stay the first member: SQLite hands back a pointer to this part, and as_file() casts it
    // to the whole File.
    sqlite3_file base;
    // The real file starts right behind this struct, in the extra room the constructor asks for
    // through szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* as_file(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}

// True when this write or sync is the one that fails.
bool fails_now()
{
    State& s = state();
    if (!s.armed)
        return false;
    // With failing = 3, calls 1 and 2 pass, the third fails, and the fourth passes again because
    // the count has moved on to 4.
    return ++s.count == s.failing;
}

int x_close(sqlite3_file* f)
{
    sqlite3_file* real = as_file(f)->real();
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    return rc;
}
int x_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int x_write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = as_file(f)->real();
    // Asked once per call, so a write counts once whether it passes or fails. Of a 4096-byte page,
    // 2048 bytes are handed to the real file; the result of that inner write is dropped because an
    // error is reported either way.
    if (fails_now()) {
        // The device took half of it, then failed.
        real->pMethods->xWrite(real, buffer, amount / 2, offset);
        return SQLITE_IOERR_WRITE;
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xTruncate(real, size);
}
int x_sync(sqlite3_file* f, int flags)
{
    sqlite3_file* real = as_file(f)->real();
    // A failing sync never reaches the real file, but the data written before it stays there.
    if (fails_now())
        return SQLITE_IOERR_FSYNC;
    return real->pMethods->xSync(real, flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xFileSize(real, size);
}
int x_lock(sqlite3_file* f, int level)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xLock(real, level);
}
int x_unlock(sqlite3_file* f, int level)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xUnlock(real, level);
}
int x_check_reserved_lock(sqlite3_file* f, int* out)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xCheckReservedLock(real, out);
}
int x_file_control(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xFileControl(real, op, arg);
}
int x_sector_size(sqlite3_file* f)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xSectorSize(real);
}
int x_device_characteristics(sqlite3_file* f)
{
    sqlite3_file* real = as_file(f)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1 of the methods: no shared memory (the program uses the rollback
// journal) and no memory mapping, so SQLite goes through xRead and xWrite.
sqlite3_io_methods make_methods()
{
    sqlite3_io_methods m{};
    m.iVersion = 1;
    m.xClose = x_close;
    m.xRead = x_read;
    m.xWrite = x_write;
    m.xTruncate = x_truncate;
    m.xSync = x_sync;
    m.xFileSize = x_file_size;
    m.xLock = x_lock;
    m.xUnlock = x_unlock;
    m.xCheckReservedLock = x_check_reserved_lock;
    m.xFileControl = x_file_control;
    m.xSectorSize = x_sector_size;
    m.xDeviceCharacteristics = x_device_characteristics;
    return m;
}
// One table serves all wrapped files, since the functions find the real file from the pointer they
// get.
const sqlite3_io_methods METHODS = make_methods();

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags)
{
    State& s = state();
    File* file = as_file(f);
    // Clears the wrapper part alone; the part behind it is filled in by the real xOpen.
    std::memset(file, 0, sizeof(File));
    const int rc = s.real->xOpen(s.real, name, file->real(), flags, out_flags);
    // SQLite calls xClose after a failed open too if pMethods is set, so this follows what the
    // real VFS left there.
    file->base.pMethods = file->real()->pMethods ? &METHODS : nullptr;
    return rc;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir)
{
    return state().real->xDelete(state().real, name, sync_dir);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return state().real->xAccess(state().real, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return state().real->xFullPathname(state().real, name, size, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name)
{
    return state().real->xDlOpen(state().real, name);
}
void x_dl_error(sqlite3_vfs*, int size, char* out)
{
    state().real->xDlError(state().real, size, out);
}
void (*x_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return state().real->xDlSym(state().real, handle, symbol);
}
void x_dl_close(sqlite3_vfs*, void* handle)
{
    state().real->xDlClose(state().real, handle);
}
int x_randomness(sqlite3_vfs*, int size, char* out)
{
    return state().real->xRandomness(state().real, size, out);
}
int x_sleep(sqlite3_vfs*, int microseconds)
{
    return state().real->xSleep(state().real, microseconds);
}
int x_current_time(sqlite3_vfs*, double* out)
{
    return state().real->xCurrentTime(state().real, out);
}
int x_get_last_error(sqlite3_vfs*, int size, char* out)
{
    return state().real->xGetLastError ? state().real->xGetLastError(state().real, size, out) : 0;
}

}  // namespace

FaultyVfs::FaultyVfs()
{
    State& s = state();
    // State has room for one instance; a second one at the same time would take the first for the
    // real VFS.
    Q_ASSERT(!s.real);
    // Must come before our own registration, or the lookup would find this layer and its calls
    // would go round in circles.
    s.real = sqlite3_vfs_find(nullptr);
    s.vfs = sqlite3_vfs{};
    // Version 1 keeps SQLite from looking at the later fields, which stay null here.
    s.vfs.iVersion = 1;
    // SQLite allocates this many bytes per file: our wrapper plus what the real VFS needs.
    s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
    s.vfs.mxPathname = s.real->mxPathname;
    s.vfs.zName = "fvm-faulty";
    s.vfs.xOpen = x_open;
    s.vfs.xDelete = x_delete;
    s.vfs.xAccess = x_access;
    s.vfs.xFullPathname = x_full_pathname;
    s.vfs.xDlOpen = x_dl_open;
    s.vfs.xDlError = x_dl_error;
    s.vfs.xDlSym = x_dl_sym;
    s.vfs.xDlClose = x_dl_close;
    s.vfs.xRandomness = x_randomness;
    s.vfs.xSleep = x_sleep;
    s.vfs.xCurrentTime = x_current_time;
    s.vfs.xGetLastError = x_get_last_error;
    sqlite3_vfs_register(&s.vfs, 1);
}

FaultyVfs::~FaultyVfs()
{
    State& s = state();
    // The real VFS becomes the default again before the state is cleared, as its pointer is kept
    // there. Clearing it also lets a new FaultyVfs be made.
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
    s = State{};
}

void FaultyVfs::arm(int failing)
{
    state().armed = true;
    state().failing = failing;
    state().count = 0;
}

int FaultyVfs::count() const
{
    // Still readable after disarm(), which leaves the count as it was; arm() sets it back to 0.
    return state().count;
}

void FaultyVfs::disarm()
{
    state().armed = false;
    state().failing = 0;
}

}  // namespace fvm::test
