// The process exit of the program; the fuzz and unit-test harnesses bring their own.
#include <cstdlib>

#include "report.h"

namespace klasdump {

void leave(int /*location*/, int status)
{
    std::exit(status);
}

}  // namespace klasdump
