// castep-prep: prepares CASTEP seed folders for every .cell file of the
// current working directory. Arguments are ignored.
#include "app/driver.hpp"

int main() { return app::run(); }
