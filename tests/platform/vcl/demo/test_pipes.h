// The two pipes through which an end-to-end test drives a demonstration program's window: the
// program writes "ready" to the first once its window is on the screen and painted, and closes
// the window (as its close box does) when a line arrives on the second. The form must close on
// WM_CLOSE in its Dispatch.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/vcl/Forms.h"
#include "platform/win32/winuser.h"

namespace kvtest {

// Either name may be empty (that pipe is not used). Call after the form is made, before Run.
inline void AttachTestPipes(TForm* form, const std::string& ready, const std::string& close)
{
    if (!ready.empty()) {
        form->OnActivate = [form, ready](TObject*) {
            static bool told = false;
            if (told)
                return;
            told = true;
            Application->ProcessMessages();
            form->Repaint();
            if (FILE* f = std::fopen(ready.c_str(), "w")) {
                std::fputs("ready\n", f);
                std::fclose(f);
            }
        };
    }
    if (!close.empty()) {
        // Detached: it blocks in the pipe until the test writes, and the process may end first
        // (an Exit menu item); a handle that is gone by then refuses the post.
        std::thread([close, handle = static_cast<HWND>(form->Handle)] {
            std::ifstream pipe(close);
            std::string line;
            if (std::getline(pipe, line))
                PostMessageA(handle, WM_CLOSE, 0, 0);
        }).detach();
    }
}

} // namespace kvtest
