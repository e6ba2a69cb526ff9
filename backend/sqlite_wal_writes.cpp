/*
 * Forwards SQLite's file calls to the system's default layer, but keeps writes to a log file in
 * memory and sends them on in longer runs. A frame header that carries a database size announces a
 * commit's end, and the page after it sends the run out. Calls that depend on a file's contents or
 * size flush first, so that SQLite finds the bytes it has written. Nothing here takes a lock, so a
 * connection must be used by one thread at a time.
 */
#include "sqlite_wal_writes.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <new>
#include <vector>

#include <sqlite3.h>

namespace backend {

namespace {

// Frames gathered beyond this go out at once, commit or not.
constexpr std::size_t kMaxGathered = 4u << 20;
// The system's layer takes at most 128 KiB - 1 bytes a write (it masks the length).
constexpr std::size_t kMaxWrite = 124u << 10;
// A frame's header: page number, then the database's size in pages, which only the last
// frame of a commit carries.
constexpr int kFrameHeader = 24;
constexpr sqlite3_int64 kWalHeader = 32;

// SQLite holds only a pointer to base, which self() casts back, so base must stay the first
// member.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal = false;
    bool commitNext = false;  // The next write is the page of a commit's last frame
    File* walOfDb = nullptr;  // Of a database file: its log, while both are open
    File* dbOfWal = nullptr;  // Of a log: its database file, while both are open
    // One unbroken run of bytes, the first of which belongs at gatheredAt in the file.
    std::vector<char> gathered;
    sqlite3_int64 gatheredAt = 0;
};

sqlite3_vfs* real = nullptr;  // The system's layer, set once before the first open
// The system's file follows ours in the memory SQLite gives a file.
constexpr std::size_t kRealAt = (sizeof(File) + 15) / 16 * 16;

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
const sqlite3_io_methods* methods(File* f) { return f->real->pMethods; }

// Writes what was gathered; it is dropped on a failure, which fails the transaction.
int flush(File* f) {
    int rc = SQLITE_OK;
    // Stops at the first error; 300 KiB go out as 124, 124 and 52 KiB. With nothing gathered, as
    // on a database file, no write is made and the result is SQLITE_OK.
    for (std::size_t at = 0; at < f->gathered.size() && rc == SQLITE_OK; at += kMaxWrite) {
        const std::size_t n = std::min(kMaxWrite, f->gathered.size() - at);
        rc = methods(f)->xWrite(f->real, f->gathered.data() + at, static_cast<int>(n),
                                f->gatheredAt + static_cast<sqlite3_int64>(at));
    }
    f->gathered.clear();
    f->commitNext = false;
    return rc;
}

int fileClose(sqlite3_file* pf) {
    File* f = self(pf);
    int rc = flush(f);
    // Either file may be closed first, so each clears the other's pointer to it.
    if (f->dbOfWal != nullptr) f->dbOfWal->walOfDb = nullptr;
    if (f->walOfDb != nullptr) f->walOfDb->dbOfWal = nullptr;
    const int closed = methods(f)->xClose(f->real);
    if (rc == SQLITE_OK) rc = closed;
    // vfsOpen built the File in memory that SQLite owns, so it is destroyed here but not freed.
    f->~File();
    return rc;
}

int fileRead(sqlite3_file* pf, void* buf, int amount, sqlite3_int64 offset) {
    File* f = self(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xRead(f->real, buf, amount, offset);
}

int fileWrite(sqlite3_file* pf, const void* buf, int amount, sqlite3_int64 offset) {
    File* f = self(pf);
    if (!f->wal) return methods(f)->xWrite(f->real, buf, amount, offset);
    // Where the run would go on: a header at 32 and its 4096-byte page at 56 make 4120 bytes, so
    // the next header is due at 4152. An empty run has no such place.
    const auto end = f->gatheredAt + static_cast<sqlite3_int64>(f->gathered.size());
    if (!f->gathered.empty() && offset != end) {
        // A frame rewritten in place: what came before goes first.
        if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    }
    if (f->gathered.empty()) f->gatheredAt = offset;
    const auto* bytes = static_cast<const char*>(buf);
    try {
        f->gathered.insert(f->gathered.end(), bytes, bytes + amount);
    } catch (const std::bad_alloc&) {
        // Nothing may be thrown into SQLite; the transaction fails.
        f->gathered.clear();
        f->commitNext = false;
        return SQLITE_IOERR_NOMEM;
    }
    bool last = false;
    // Pages have at least 512 bytes, so a 24-byte write past the log's own header is a frame's
    // header. Bytes 4 to 7 are the database's size: 0, 0, 0, 42 marks a commit that leaves 42
    // pages, four zeros a frame that ends no commit.
    if (amount == kFrameHeader && offset >= kWalHeader) {
        const auto* h = reinterpret_cast<const unsigned char*>(bytes);
        f->commitNext = (h[4] | h[5] | h[6] | h[7]) != 0;
    } else if (f->commitNext) {
        // This page completes the commit; flushing within the same call lets an error reach SQLite
        // as a failed write.
        last = true;
    }
    // The limit bounds the memory a large transaction takes: with 4096-byte pages, the 1019th
    // frame reaches it. Readers ignore frames that no commit follows, so they may go out early.
    if (last || f->gathered.size() >= kMaxGathered) return flush(f);
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* pf, sqlite3_int64 size) {
    File* f = self(pf);
    // Gathered bytes written after the cut could make the file grow again.
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* pf, int flags) {
    File* f = self(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xSync(f->real, flags);
}

int fileSize(sqlite3_file* pf, sqlite3_int64* size) {
    File* f = self(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xFileSize(f->real, size);
}

// Locks and the shared memory below stay the system layer's own, so connections opened without
// this layer can work on the same database.
int fileLock(sqlite3_file* pf, int level) { return methods(self(pf))->xLock(self(pf)->real, level); }
int fileUnlock(sqlite3_file* pf, int level) { return methods(self(pf))->xUnlock(self(pf)->real, level); }
int fileCheckReservedLock(sqlite3_file* pf, int* out) {
    return methods(self(pf))->xCheckReservedLock(self(pf)->real, out);
}

int fileControl(sqlite3_file* pf, int op, void* arg) {
    File* f = self(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xFileControl(f->real, op, arg);
}

int fileSectorSize(sqlite3_file* pf) { return methods(self(pf))->xSectorSize(self(pf)->real); }
int fileDeviceCharacteristics(sqlite3_file* pf) { return methods(self(pf))->xDeviceCharacteristics(self(pf)->real); }

int fileShmMap(sqlite3_file* pf, int page, int size, int extend, void volatile** out) {
    return methods(self(pf))->xShmMap(self(pf)->real, page, size, extend, out);
}
int fileShmLock(sqlite3_file* pf, int offset, int n, int flags) {
    return methods(self(pf))->xShmLock(self(pf)->real, offset, n, flags);
}

// SQLite calls this between the two copies of the log's index header when it publishes a
// commit. The commit's last frame has been written by then; this is a second guard.
void fileShmBarrier(sqlite3_file* pf) {
    // Shared-memory calls come on the database file, so the log is reached through walOfDb. The
    // barrier returns nothing, so a failure here can only be logged.
    File* f = self(pf);
    if (f->walOfDb != nullptr && flush(f->walOfDb) != SQLITE_OK) {
        std::cerr << "qor-server: a write to the write-ahead log failed at a commit's end\n";
    }
    methods(f)->xShmBarrier(f->real);
}

int fileShmUnmap(sqlite3_file* pf, int deleteFlag) { return methods(self(pf))->xShmUnmap(self(pf)->real, deleteFlag); }

int fileFetch(sqlite3_file* pf, sqlite3_int64 offset, int amount, void** out) {
    File* f = self(pf);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    return methods(f)->xFetch(f->real, offset, amount, out);
}
int fileUnfetch(sqlite3_file* pf, sqlite3_int64 offset, void* p) { return methods(self(pf))->xUnfetch(self(pf)->real, offset, p); }

// Filled by position, so the order must follow sqlite3_io_methods; version 3 is the one with
// xFetch and xUnfetch. vfsOpen also compares this table's address to recognize the layer's own
// files.
const sqlite3_io_methods kMethods = {
    3,
    fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize,
    fileLock, fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap,
    fileFetch, fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* pf, int flags, int* outFlags) {
    auto* f = new (pf) File;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(pf) + kRealAt);
    f->base.pMethods = nullptr;
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    // The wrappers call version 3 methods without checking for them, so a file that lacks them is
    // closed and refused.
    if (rc != SQLITE_OK || f->real->pMethods == nullptr || f->real->pMethods->iVersion < 3) {
        if (rc == SQLITE_OK && f->real->pMethods != nullptr) f->real->pMethods->xClose(f->real);
        f->~File();
        pf->pMethods = nullptr;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    f->wal = (flags & SQLITE_OPEN_WAL) != 0;
    if (f->wal && name != nullptr) {
        sqlite3_file* db = sqlite3_database_file_object(name);
        // Another layer's file is no File, and self() on it would read the wrong memory.
        if (db != nullptr && db->pMethods == &kMethods) {
            f->dbOfWal = self(db);
            self(db)->walOfDb = f;
        }
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// These calls pass the system's layer itself, not ours, since it may look for its own data there.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { real->xDlError(real, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* lib, const char* symbol))(void) { return real->xDlSym(real, lib, symbol); }
void vfsDlClose(sqlite3_vfs*, void* lib) { real->xDlClose(real, lib); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

}  // namespace

// Registers the layer once, even when several threads ask together. The result is null when that
// fails; sqlite3_open_v2 then takes the default layer and the log is written without gathering.
const char* gatheredWalVfs() {
    static const char* const name = [] {
        static sqlite3_vfs vfs{};
        real = sqlite3_vfs_find(nullptr);
        if (real == nullptr || real->iVersion < 2) return static_cast<const char*>(nullptr);
        vfs.iVersion = 2;
        // One block holds both files, the second aligned to 16 bytes: a 104-byte File would put it
        // at 112.
        vfs.szOsFile = static_cast<int>(kRealAt) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "qor-gathered-wal";
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The 0 keeps the system's layer the default for other connections. SQLite keeps the
        // pointer, so vfs must be static.
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : static_cast<const char*>(nullptr);
    }();
    return name;
}

}  // namespace backend
