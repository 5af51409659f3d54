#include "app/driver.hpp"

#include <cstdio>

namespace app {

int run() {
    std::fputs("Error: Did not find any matching results\n", stderr);
    return 1;
}

}  // namespace app
