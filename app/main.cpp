// castep-prep: prepares CASTEP seed folders for every structure file of the
// current working directory.
#include "app/driver.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
