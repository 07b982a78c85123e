// A second process for the tests of files held open: opens each file named on its command line
// (Linux paths) through CreateFileA as a job's redirect file is opened (read and write, shared for
// reading, made when missing, not emptied; with --share-delete first, also shared for deletion),
// writes "ready" to standard output and keeps them open until its standard input ends.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"

int main(int argc, char** argv)
{
    DWORD share = FILE_SHARE_READ;
    std::vector<HANDLE> handles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--share-delete") {
            share |= FILE_SHARE_DELETE;
            continue;
        }
        const std::string name = win32::ToWindowsPath(arg);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::cerr << "kvhold: cannot open " << name << " (error " << GetLastError() << ")\n";
            return 1;
        }
        handles.push_back(h);
    }
    std::cout << "ready" << std::endl;
    while (std::getchar() != EOF) {
    }
    for (HANDLE h : handles)
        CloseHandle(h);
    return 0;
}
