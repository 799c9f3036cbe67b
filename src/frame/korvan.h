#pragma once

namespace korvan {

// The whole program: start-up, the run mode, the exit screen. Returns the
// exit code.
int RunKorvan(int argc, char** argv);

}  // namespace korvan
