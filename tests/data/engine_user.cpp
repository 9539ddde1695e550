// Another program on the café's database file, for the tests of the engine's locks. It
// knows nothing of the counter: it uses the engine alone, as a query tool, a backup or a
// sync tool would.
//   engine_user use FILE PASSPHRASE NAME   opens the file, counts the members, adds the
//                                          member NAME, prints the members it saw, closes
//   engine_user lock FILE                  prints the process that holds a shared lock on
//                                          the file, or 0 when none does
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <string>
#include <unistd.h>

namespace {
// Where the engine takes its locks on a database file: a shared lock is a read lock on
// bytes of this range.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

int use(const char* file, const char* passphrase, const char* name)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_key(db, passphrase, int(std::strlen(passphrase)));
    sqlite3_busy_timeout(db, 5000);
    std::string names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT MName FROM Member ORDER BY MemNo", -1, &st, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "read: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        names += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ",";
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "INSERT INTO Member (MName, MemIC) VALUES (?, '000000-00-0001')", -1,
                           &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "write: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "write: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    // The last user of a file checkpoints and removes its journal here.
    sqlite3_close(db);
    std::printf("%s\n", names.c_str());
    return 0;
}

int lock(const char* file)
{
    const int fd = ::open(file, O_RDONLY);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kSharedFirst;
    fl.l_len = kSharedSize;
    if (::fcntl(fd, F_GETLK, &fl) != 0) {
        std::perror("fcntl");
        return 1;
    }
    std::printf("%d\n", fl.l_type == F_RDLCK ? int(fl.l_pid) : 0);
    ::close(fd);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "use") == 0)
        return use(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0)
        return lock(argv[2]);
    std::fprintf(stderr, "usage: engine_user use FILE PASSPHRASE NAME | engine_user lock FILE\n");
    return 2;
}
