// Reads the engine's text formats: the declarations of "global.lay" and the layouts.
#pragma once

#include <string>
#include <string_view>

#include "qiv/entry_table.h"
#include "qiv/layout.h"

namespace qiv {

// Declarations add variables and objects to the table; "font" names the font file.
// False with a message "line N: ..." at the first error (the table keeps what came before).
bool parseDeclarations(std::string_view source, EntryTable& table, std::string& fontFile,
                       std::string& error);

// A layout may only name entries that the table already holds.
bool parseLayout(std::string_view source, const EntryTable& table, Layout& layout,
                 std::string& error);

// Replaces ${name} with the value of a string or int variable.
std::string expandText(const std::string& text, const EntryTable& table);

}  // namespace qiv
