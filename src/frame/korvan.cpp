#include "frame/korvan.h"

namespace korvan {

int RunKorvan(int, char**) { return 0; }

}  // namespace korvan
