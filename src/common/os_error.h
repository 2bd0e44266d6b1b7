#pragma once
// The system's description of an errno value, as error texts show it.
#include <string>

namespace kemrit {

// "No such file or directory (os error 2)".
std::string os_error_text(int error);

}  // namespace kemrit
