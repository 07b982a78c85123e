// HANDLE values for the layer's kernel objects (files, processes, threads).
//
// A HANDLE is a key into one process-wide table that owns the object behind it. CloseHandle
// removes the entry, lets the object release what it holds and destroys it.
#pragma once

#include <memory>

#include "platform/win32/wintypes.h"

namespace win32 {

struct KernelObject {
    virtual ~KernelObject();
    // Releases what the object holds before it is destroyed; ERROR_SUCCESS or the Win32 error that
    // CloseHandle then reports.
    virtual DWORD Close() { return ERROR_SUCCESS; }
};

// Takes ownership; the handle is never NULL nor INVALID_HANDLE_VALUE. A null object gives NULL.
HANDLE NewHandle(std::unique_ptr<KernelObject> object);
// The object behind an open handle, or nullptr. Valid until the handle is closed.
KernelObject* FromHandle(HANDLE handle);
template <class T> T* FromHandleAs(HANDLE handle)
{
    return dynamic_cast<T*>(FromHandle(handle));
}

// An open file descriptor. Every descriptor is close-on-exec; `inheritable` records what the handle
// was created with, so the process layer hands it to a child only when asked to.
struct FileObject : KernelObject {
    FileObject(int fd, bool inheritable, bool owned = true) : fd(fd), inheritable(inheritable), owned(owned)
    {
    }
    ~FileObject() override;
    DWORD Close() override;
    int fd;
    bool inheritable;
    bool owned; // false for descriptors the handle only borrows (the standard ones)
};

// The descriptor of a file handle (made by CreateFileA or as a FileObject), or -1.
int FileDescriptor(HANDLE handle);
// Whether the file handle was created inheritable; false for other handles.
bool IsInheritable(HANDLE handle);

// The Win32 error for an errno value of a failed file or folder call.
DWORD ErrorFromErrno(int err);

} // namespace win32

// Closes the handle and destroys its object; FALSE with the last error for an unknown handle or
// when releasing the object failed (for a file: close() reported an error).
BOOL CloseHandle(HANDLE handle);
