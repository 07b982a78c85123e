// TStrings::LoadFromFile: the one place where a string list touches the file system.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vcl/Classes.h"
#include "platform/win32/paths.h"

namespace {
// Owns one descriptor and closes it in the destructor, so the throws in LoadFromFile leave no file
// open. Copying is deleted because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void CannotOpen(const AnsiString& fileName, int error)
{
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}
} // namespace

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    const auto path = win32::ToLinuxPath(fileName.str());
    if (!path)
        CannotOpen(fileName, ENOENT);
    Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        CannotOpen(fileName, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        CannotOpen(fileName, errno);
    // open with O_RDONLY succeeds on a directory and only read would fail. Testing here reports it
    // as EFOpenError instead of EReadError.
    if (S_ISDIR(st.st_mode))
        CannotOpen(fileName, EISDIR);

    std::string content;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError("Error reading file \"" + fileName + "\". " + std::strerror(errno));
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
    // Runs only once the whole file is in memory, so a failed open or read leaves the list as it
    // was.
    SetText(AnsiString(std::move(content)));
}
