#include "platform/win32/jarfs.h"

#include "platform/win32/pathparts.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace win32::jarfs {

namespace {

// Bytes that may still be written in this process; a negative value switches the limit off, so
// normal runs are unaffected.
std::atomic<long long> writeBudget{-1};

// The code of OpenRead's refusal of anything but a regular file: no errno value says that.
constexpr int kNotRegular = -1;

Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Other;
}

Info InfoOf(const struct stat& st)
{
    Info info;
    info.kind = KindOf(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.mode = st.st_mode & 07777;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    return info;
}

// The default argument reads errno before this body builds the message, which could change it. A
// caller that runs another system call between the failure and this one has to save errno first
// and pass it as code.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int code = errno)
{
    throw IoError(what + " \"" + path + "\": " + ErrorText(code), code);
}

// The time-setting calls need tv_nsec between 0 and 999999999, but division rounds toward zero.
// For a time before 1970 such as -1 it gives 0 s and -1 ns, which is corrected to -1 s and
// 999999999 ns.
timespec ToTimespec(std::int64_t ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        ts.tv_sec -= 1;
    }
    return ts;
}

// Spends the test seam's budget; true when this write must fail as a full disk.
bool BudgetExhausted(std::size_t n)
{
    long long budget = writeBudget.load();
    if (budget < 0)
        return false;
    // A write that does not fit fails whole and empties the budget, so later non-empty writes fail
    // too. With 10 bytes left, a write of 8 leaves 2, and a following write of 4 fails with none
    // of its bytes written.
    if (static_cast<long long>(n) > budget) {
        writeBudget.store(0);
        return true;
    }
    writeBudget.store(budget - static_cast<long long>(n));
    return false;
}

std::string RandomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(8, '0');
    for (char& c : s)
        c = digits[generator() % 36];
    return s;
}

// The leaf of a temporary file for base: ".<base>.jar32-XXXXXXXX", base cut (at a character's
// start) so the whole stays within the 255 bytes a name may have: a file whose name is already
// that long can still be replaced by way of a temporary one.
std::string TempLeaf(const std::string& base)
{
    constexpr std::size_t kNameMax = 255;
    const std::string tail = ".jar32-" + RandomSuffix();
    return "." + base.substr(0, win32::Utf8CutLength(base, kNameMax - 1 - tail.size())) + tail;
}

// Closes a descriptor the object owns, if it owns one.
void CloseOwned(int fd)
{
    // Descriptor 0 is valid, so the test is for negative values. The result of close is dropped
    // because destructors cannot report it; File::Close does.
    if (fd >= 0)
        ::close(fd);
}

// A move assignment of an owned descriptor and its path: what the target held is closed and the
// source is left owning nothing.
void TakeOwned(int& fd, std::string& path, int& fromFd, std::string& fromPath)
{
    CloseOwned(fd);
    fd = fromFd;
    path = std::move(fromPath);
    fromFd = -1;
}

} // namespace

IoError::IoError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
bool IoError::DiskFull() const
{
    return code_ == ENOSPC || code_ == EDQUOT || code_ == EFBIG;
}
bool IoError::NotFound() const
{
    return code_ == ENOENT || code_ == ENOTDIR;
}
bool IoError::CrossDevice() const
{
    return code_ == EXDEV;
}
bool IoError::NotRegular() const
{
    return code_ == kNotRegular;
}

std::string ErrorText(int code)
{
    return std::strerror(code);
}

Info Inspect(const std::string& path, bool followLinks)
{
    struct stat st {};
    // The choice matters for a dangling link: stat fails with ENOENT and the result is Missing,
    // while lstat finds the link itself and gives Link.
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Info{};
        Fail("Cannot examine", path);
    }
    return InfoOf(st);
}

std::vector<Entry> ListFolder(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        Fail("Cannot read the folder", path);
    std::vector<Entry> entries;
    errno = 0;
    while (dirent* d = ::readdir(dir)) {
        if (IsDotOrDotDot(d->d_name))
            continue;
        Entry e;
        e.name = d->d_name;
        switch (d->d_type) {
        case DT_REG:
            e.kind = Kind::File;
            break;
        case DT_DIR:
            e.kind = Kind::Folder;
            break;
        case DT_LNK:
            e.kind = Kind::Link;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            e.kind = ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode)
                                                                                       : Kind::Other;
            break;
        }
        default:
            e.kind = Kind::Other;
        }
        entries.push_back(std::move(e));
        errno = 0;
    }
    int code = errno;
    ::closedir(dir);
    if (code != 0)
        Fail("Cannot read the folder", path, code);
    return entries;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    other.fd_ = -1;
}
File& File::operator=(File&& other) noexcept
{
    if (this != &other)
        TakeOwned(fd_, path_, other.fd_, other.path_);
    return *this;
}
File::~File()
{
    CloseOwned(fd_);
}

File File::OpenRead(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer (and a signal only
    // restarts that wait). Regular files ignore the flag; it is taken off again anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Fail("Cannot open", path);
    File file(fd, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        Fail("Cannot examine", path);
    if (!S_ISREG(st.st_mode))
        throw IoError("Cannot open \"" + path + "\": not a regular file", kNotRegular);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        Fail("Cannot open", path);
    return file;
}

File File::CreateNew(const std::string& path, std::uint32_t mode)
{
    // O_EXCL fails with EEXIST if the name is taken, even by a dangling link. The umask still
    // reduces the mode; SetMode sets exact bits.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        Fail("Cannot create", path);
    return File(fd, path);
}

std::size_t File::Read(void* buffer, std::size_t n)
{
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // read may deliver less than asked, so the loop goes on until the buffer is full or read
        // returns 0 at the end of the file. EINTR repeats the call.
        ssize_t got = ::read(fd_, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read", path_);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const
{
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // pread leaves the file position alone, so Read is not disturbed. If 3 of 10 bytes arrive
        // from offset 100, the next call asks for 7 bytes at 103.
        ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read", path_);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void File::Write(const void* data, std::size_t n)
{
    // The budget is charged once for the whole request, before the loop, so a simulated failure
    // writes nothing, while a real one may leave part of the data in the file.
    if (BudgetExhausted(n))
        Fail("Cannot write", path_, ENOSPC);
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t put = ::write(fd_, p, n);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write", path_);
        }
        p += put;
        n -= static_cast<std::size_t>(put);
    }
}

void File::WriteAt(const void* data, std::size_t n, std::uint64_t offset)
{
    if (BudgetExhausted(n))
        Fail("Cannot write", path_, ENOSPC);
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot write", path_);
        }
        p += put;
        offset += static_cast<std::uint64_t>(put);
        n -= static_cast<std::size_t>(put);
    }
}

void File::Skip(std::uint64_t n)
{
    // Moving past the end does not change the size. A hole at the very end needs a Truncate to the
    // full size afterwards, or the file stays too short.
    if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0)
        Fail("Cannot write", path_);
}

void File::Truncate(std::uint64_t size)
{
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        Fail("Cannot write", path_);
}

Info File::Stat() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        Fail("Cannot examine", path_);
    return InfoOf(st);
}

void File::Sync()
{
    if (::fsync(fd_) != 0)
        Fail("Cannot write", path_);
}

void File::SetTime(std::int64_t mtimeNs)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = ToTimespec(mtimeNs);
    if (::futimens(fd_, times) != 0)
        Fail("Cannot set the time of", path_);
}

void File::SetMode(std::uint32_t mode)
{
    if (::fchmod(fd_, mode & 07777) != 0)
        Fail("Cannot set the permissions of", path_);
}

void File::Close()
{
    if (fd_ < 0)
        return;
    // The field is cleared first, so the destructor does not close the number again if this
    // throws. Linux releases the descriptor even when close reports EINTR, so that case is neither
    // an error nor a reason to retry.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail("Cannot write", path_);
}

std::string ResolveLinks(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

void Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        Fail("Cannot rename to", to);
}

void SyncFolder(const std::string& folder)
{
    // An empty name stands for the current folder. Syncing the folder is what makes a rename
    // inside it last through a power loss.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail("Cannot open the folder", folder);
    int rc = ::fsync(fd);
    int code = errno;
    ::close(fd);
    // Some file systems refuse fsync on a folder; that is no write error.
    if (rc != 0 && code != EINVAL && code != EROFS)
        Fail("Cannot write the folder", folder, code);
}

bool Remove(const std::string& path, int* errorCode)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    if (errorCode)
        *errorCode = errno;
    return false;
}

bool RemoveFolder(const std::string& path, int* errorCode)
{
    if (::rmdir(path.c_str()) == 0)
        return true;
    if (errorCode)
        *errorCode = errno;
    return false;
}

void SetTime(const std::string& path, std::int64_t mtimeNs)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = ToTimespec(mtimeNs);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("Cannot set the time of", path);
}

void MakeFolders(const std::string& path)
{
    if (path.empty())
        return;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 passes over a leading slash. "/a/b" yields "/a" first; then find
        // returns npos, which makes partial the whole path and ends the loop.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty() || partial == "/")
            continue;
        // EEXIST is accepted without asking what is there; the check after the loop decides
        // whether the path is a folder.
        if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            Fail("Cannot create the folder", partial);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        Fail("Cannot create the folder", path, ENOTDIR);
}

std::uint64_t FreeSpace(const std::string& folder)
{
    struct statvfs sv {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &sv) != 0)
        Fail("Cannot examine", folder);
    return static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
}

std::string TempName(const std::string& folder, const std::string& base)
{
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    return prefix + TempLeaf(base);
}

std::string LocalTimeText(std::int64_t ns)
{
    std::int64_t secs = ns / 1000000000;
    if (ns < 0 && ns % 1000000000 != 0)
        secs -= 1;
    time_t t = static_cast<time_t>(secs);
    struct tm tm {};
    char text[32];
    // The pattern gives 19 characters for a four-digit year. Another length, such as 20 for the
    // year 10000, falls back to the zero text, which keeps the width fixed.
    if (!::localtime_r(&t, &tm) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) != 19)
        return "0000-00-00 00:00:00";
    return text;
}

std::int64_t NowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    other.fd_ = -1;
}
Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other)
        TakeOwned(fd_, path_, other.fd_, other.path_);
    return *this;
}
Folder::~Folder()
{
    CloseOwned(fd_);
}

Folder Folder::Open(const std::string& path, bool create)
{
    std::string p = path.empty() ? "." : path;
    if (create)
        MakeFolders(p);
    int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail("Cannot open the folder", p);
    return Folder(fd, p);
}

Folder Folder::Sub(const std::string& name, bool create) const
{
    std::string full = path_ + "/" + name;
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST means the name appeared between the two calls; the second open then decides
        // whether it is a usable folder.
        if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST)
            Fail("Cannot create the folder", full);
        fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Saved because fstatat may overwrite errno. A refused link can show up under either of
        // the two codes below, so the name is examined again to pick the message.
        int code = errno;
        if (code == ELOOP || code == ENOTDIR) {
            struct stat st {};
            if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw IoError("\"" + full + "\" is a symbolic link; nothing is written through it", ELOOP);
            throw IoError("\"" + full + "\" is not a folder", ENOTDIR);
        }
        Fail("Cannot open the folder", full, code);
    }
    return Folder(fd, full);
}

Kind Folder::Lookup(const std::string& name) const
{
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Kind::Missing;
        Fail("Cannot examine", path_ + "/" + name);
    }
    return KindOf(st.st_mode);
}

File Folder::CreateTemp(const std::string& base, std::string& tempName, std::uint32_t mode) const
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TempLeaf(base);
        int fd = ::openat(fd_, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return File(fd, path_ + "/" + tempName);
        if (errno != EEXIST)
            Fail("Cannot create", path_ + "/" + tempName);
    }
    Fail("Cannot create a temporary file in", path_, EEXIST);
}

File Folder::CreateNew(const std::string& name, std::uint32_t mode) const
{
    int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        Fail("Cannot create", path_ + "/" + name);
    return File(fd, path_ + "/" + name);
}

void Folder::Replace(const std::string& from, const std::string& to) const
{
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0)
        Fail("Cannot write", path_ + "/" + to);
}

void Folder::Place(const std::string& from, const std::string& to) const
{
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        Fail("Cannot write", path_ + "/" + to);
    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
        ::unlinkat(fd_, from.c_str(), 0);
        return;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        Fail("Cannot write", path_ + "/" + to);
    // Neither (FAT): the name was free a moment ago.
    if (Lookup(to) != Kind::Missing)
        Fail("Cannot write", path_ + "/" + to, EEXIST);
    Replace(from, to);
}

bool Folder::Remove(const std::string& name) const
{
    return ::unlinkat(fd_, name.c_str(), 0) == 0;
}

void Folder::SetTime(const std::string& name, std::int64_t mtimeNs) const
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = ToTimespec(mtimeNs);
    if (::utimensat(fd_, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        Fail("Cannot set the time of", path_ + "/" + name);
}

void Folder::Sync() const
{
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        Fail("Cannot write the folder", path_);
}

FolderLock::FolderLock(const std::string& folder) : folder_(folder.empty() ? "." : folder)
{
    // flock belongs to this opening of the folder, so a second FolderLock on it competes even
    // within one process. O_CLOEXEC keeps started programs from inheriting the descriptor, which
    // would hold the lock after this object is gone.
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        Fail("Cannot open the folder", folder_);
}

FolderLock::~FolderLock()
{
    CloseOwned(fd_); // releases the lock
}

bool FolderLock::TryLock()
{
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            Fail("Cannot lock the folder", folder_);
    }
    return true;
}

bool FolderLock::Lock()
{
    if (::flock(fd_, LOCK_EX) == 0)
        return true;
    // An interrupted wait is handed back rather than repeated as in TryLock, so the caller can act
    // on the signal before trying again.
    if (errno != EINTR)
        Fail("Cannot lock the folder", folder_);
    return false;
}

void FailWritesAfterForTesting(long long bytes)
{
    writeBudget.store(bytes);
}

} // namespace win32::jarfs
