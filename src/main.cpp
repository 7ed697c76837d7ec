// klasdump: lists a class file of the early layout as annotated hex.
#include "driver.h"

int main(int argc, char** argv)
{
    klasdump::run(argc, argv);
}
