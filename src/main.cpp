// klasdump: lists a class file of the early layout as annotated hex.
#include "driver.h"

// Windows hands over the command line as UTF-16, so that a name in any script reaches the program.
#if defined(_WIN32)
int wmain(int argc, wchar_t** argv)
#else
int main(int argc, char** argv)
#endif
{
    klasdump::run(argc, argv);
}
