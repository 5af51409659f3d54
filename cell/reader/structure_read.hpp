#pragma once
// What every structure reader gives: the cell document, the names of the
// input's sections the written cells do not carry over, and the reader's
// other warnings. Warning texts are bare ("no symmetry given; read as P 1");
// the caller puts "warning: FILE: " in front.

#include <string>
#include <vector>

#include "cell/model.hpp"

namespace cell {

struct StructureRead {
    CellDocument document;
    std::vector<std::string> not_carried_over;  // section names, each once, in order of first appearance
    std::vector<std::string> warnings;          // bare warning texts, in the order found
};

}  // namespace cell
