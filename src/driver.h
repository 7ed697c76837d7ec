// Driver: the run from the command line to the end of the class body.
#pragma once

namespace klasdump {

// Lists the class file named by argv[1] to argv[2] or to stdout, then ends the run.
[[noreturn]] void run(int argc, char** argv);

}  // namespace klasdump
