/*
 * Keeps the kernel objects behind HANDLE values in one mutex-guarded table that owns them.
 * NewHandle adds an entry and FromHandle looks one up, while CloseHandle takes the entry out
 * before it closes and destroys the object. FromHandle returns a raw pointer after dropping the
 * mutex, so no other thread may close the handle while that pointer is in use.
 */
#include "platform/win32/handles.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

namespace win32 {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::unique_ptr<KernelObject>> objects;
    std::uintptr_t next = 0x100;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

} // namespace

KernelObject::~KernelObject() = default;

HANDLE NewHandle(std::unique_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    std::uintptr_t key = 0;
    // Keys run 0x100, 0x104, 0x108 and so on. The count check matters once the counter has
    // wrapped, when old handles may still hold low keys.
    do {
        key = t.next;
        t.next += 4;
        if (t.next >= UINTPTR_MAX - 8)
            t.next = 0x100;
    } while (t.objects.count(key) != 0);
    t.objects.emplace(key, std::move(object));
    return reinterpret_cast<HANDLE>(key);
}

KernelObject* FromHandle(HANDLE handle)
{
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second.get();
}

FileObject::~FileObject()
{
    if (owned && fd >= 0)
        ::close(fd); // only when Close() was never called; nobody is left to hear of an error
}

DWORD FileObject::Close()
{
    if (!owned || fd < 0)
        return ERROR_SUCCESS;
    int rc = ::close(fd);
    int err = errno;
    // Forgetting the number keeps the destructor from closing a descriptor that another open may
    // have been given meanwhile.
    fd = -1;
    if (rc == 0 || err == EINTR) // Linux has released the descriptor even on EINTR
        return ERROR_SUCCESS;
    return err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}

int FileDescriptor(HANDLE handle)
{
    auto* file = FromHandleAs<FileObject>(handle);
    return file ? file->fd : -1;
}

bool IsInheritable(HANDLE handle)
{
    auto* file = FromHandleAs<FileObject>(handle);
    return file && file->inheritable;
}

} // namespace win32

BOOL CloseHandle(HANDLE handle)
{
    // Declared outside the locked block so that a slow close does not hold up other handle calls.
    std::unique_ptr<win32::KernelObject> object;
    {
        win32::HandleTable& t = win32::Table();
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    DWORD err = object->Close();
    object.reset();
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}
