// The file-system calls jar32 needs, on Linux paths, so that jar32/ itself includes no POSIX header.
// Every failure throws IoError carrying the errno value; nothing is retried silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace win32::jarfs {

class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, int code);
    int Code() const { return code_; }
    bool DiskFull() const; // ENOSPC or EDQUOT
    bool NotFound() const; // ENOENT or ENOTDIR
    bool CrossDevice() const;
    bool NotRegular() const; // File::OpenRead found something other than a regular file

private:
    int code_;
};

// The text of an errno value ("No such file or directory").
std::string ErrorText(int code);

enum class Kind { Missing, File, Folder, Link, Other };

struct Info {
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint32_t mode = 0; // permission bits
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Missing when the path does not exist; throws for other failures (permission, I/O).
Info Inspect(const std::string& path, bool followLinks = true);

struct Entry {
    std::string name;
    Kind kind = Kind::Other; // Link for a symbolic link (not followed)
};
// The entries of a folder without "." and "..", in the order the file system gives them.
std::vector<Entry> ListFolder(const std::string& path);

// An open file descriptor, closed on destruction.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens a regular file (links followed). Anything else (a FIFO, a device, a socket, a folder)
    // is refused (NotRegular) without waiting: the open never blocks for a writer or a carrier.
    static File OpenRead(const std::string& path);
    // Creates a new file (never an existing one, never through a link).
    static File CreateNew(const std::string& path, std::uint32_t mode = 0600);

    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to n bytes, fewer only at the end of the file.
    std::size_t Read(void* buffer, std::size_t n);
    std::size_t ReadAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    void Write(const void* data, std::size_t n);
    void WriteAt(const void* data, std::size_t n, std::uint64_t offset);
    // Moves on without writing, leaving a hole (reads back as zeros once the size is set).
    void Skip(std::uint64_t n);
    void Truncate(std::uint64_t size);
    Info Stat() const;
    void Sync();
    void SetTime(std::int64_t mtimeNs);
    void SetMode(std::uint32_t mode);
    void Close(); // reports a failed close (a delayed write error)

private:
    explicit File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    friend class Folder;
    int fd_ = -1;
    std::string path_;
};

// The path with every symbolic link resolved; the path itself when it does not resolve.
std::string ResolveLinks(const std::string& path);
void Rename(const std::string& from, const std::string& to);
void SyncFolder(const std::string& folder);
// Removes a file or an empty folder; false (and errorCode set) when it could not.
bool Remove(const std::string& path, int* errorCode = nullptr);
bool RemoveFolder(const std::string& path, int* errorCode = nullptr);
void SetTime(const std::string& path, std::int64_t mtimeNs);
void MakeFolders(const std::string& path); // like mkdir -p; throws when it cannot
std::uint64_t FreeSpace(const std::string& folder);
// A fresh name in folder for a temporary file: ".<base>.jar32-XXXXXXXX" (random digits), base cut
// short when the name would pass the 255 bytes a file name may have.
std::string TempName(const std::string& folder, const std::string& base);
// Local time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(std::int64_t ns);
std::int64_t NowNs();

// A folder opened once; every name below it is resolved relative to it and never through a
// symbolic link, so nothing written through it can land outside.
class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Opens (creating it and its parents when asked) a destination folder; links in this path are
    // the user's choice and are followed.
    static Folder Open(const std::string& path, bool create);
    // A sub-folder, created when missing; throws when the name is a link or not a folder.
    Folder Sub(const std::string& name, bool create) const;
    Kind Lookup(const std::string& name) const; // without following a link
    // A new file under a fresh temporary name (as TempName gives) for base; tempName is set to it.
    File CreateTemp(const std::string& base, std::string& tempName, std::uint32_t mode = 0600) const;
    // Creates a file that must not exist yet (never through a link).
    File CreateNew(const std::string& name, std::uint32_t mode = 0600) const;
    void Replace(const std::string& from, const std::string& to) const; // rename within
    // Renames from to the name to, which must be free: never replaces a file that appeared there
    // meanwhile (throws IoError EEXIST instead).
    void Place(const std::string& from, const std::string& to) const;
    bool Remove(const std::string& name) const;
    void SetTime(const std::string& name, std::int64_t mtimeNs) const;
    void Sync() const;
    const std::string& Path() const { return path_; }

private:
    Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

// An exclusive lock on a folder (flock), held while it lives: archives in one folder are changed
// by one jar32 at a time, so no change is lost to another one renamed over it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool TryLock(); // false when another process holds it
    bool Lock();    // waits for it; false when a signal came first

private:
    int fd_ = -1;
    std::string folder_;
};

// Test seam: after this many more bytes written by File::Write/WriteAt, writes fail with ENOSPC
// (negative: never). Lets tests prove a full disk leaves the old archive whole without a mount.
void FailWritesAfterForTesting(long long bytes);

} // namespace win32::jarfs
