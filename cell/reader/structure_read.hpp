#pragma once
// What every structure reader gives: the cell document, the names of the
// input's sections the written cells do not carry over, the text of those
// sections (which the study may ask to keep), and the reader's other
// warnings. Warning texts are bare ("no symmetry given; read as P 1"); the
// caller puts "warning: FILE: " in front.

#include <string>
#include <vector>

#include "cell/model.hpp"

namespace cell {

// A section of the input that the written cells leave out unless the study
// keeps it: its CASTEP name and its text in .cell form, ready to be written
// as it is ("%BLOCK HUBBARD_U\n...\n%ENDBLOCK HUBBARD_U\n",
// "SYMMETRY_TOL : 0.001 ang\n"). A .cell file's sections are its own lines;
// another format's are made from what it says (a .res file's TITL pressure
// as an EXTERNAL_PRESSURE block).
struct InputSection {
    std::string name;      // upper case: "HUBBARD_U", "EXTERNAL_PRESSURE"
    std::string text;      // ends with a line feed
    std::string shown_as;  // its entry in `not_carried_over`: the name, or "pressure 9.98 GPa (TITL)"
    std::size_t line = 0;  // of the input where it starts; 0 when none
    bool operator==(const InputSection&) const = default;
};

struct StructureRead {
    CellDocument document;
    std::vector<std::string> not_carried_over;  // section names, each once, in order of first appearance
    std::vector<std::string> warnings;          // bare warning texts, in the order found
    std::vector<InputSection> sections;         // in input order; a name may come once only
};

}  // namespace cell
