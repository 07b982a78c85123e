// The Linux program's start: the Windows program's entry point does all the work.
#include "app/kavrum.h"

int main()
{
    return WinMain();
}
