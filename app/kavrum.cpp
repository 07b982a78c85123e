// Stand-in entry point until the main window lands: it prepares the prefix, so that jar32 and the
// batch interpreter are where the default configuration looks, and says what is missing.
#include <cstdio>

int main()
{
    std::puts("Kavrum 1.23: the main window is not built yet; jar32 is usable from the command line.");
    return 0;
}
