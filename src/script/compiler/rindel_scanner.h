// The flex scanner class of the compiler: Rindel::Scanner over Rindel::yyFlexLexer over
// Rindel::FlexLexer. Included by the generated scanner (which brings FlexLexer.h in itself,
// inside the namespace) and by the grammar.
#pragma once

#include <deque>
#include <iostream>
#include <string>

#ifndef RINDEL_SCANNER_TU
namespace Rindel {
#include <FlexLexer.h>
}  // namespace Rindel
#endif

namespace Rindel {

class Parser;
struct Node;

class Scanner : public yyFlexLexer {
public:
    Scanner(std::istream& in, Parser& compiler) : yyFlexLexer(&in, nullptr), compiler_(compiler) {}

    // Code of the next token, 0 at the end; its value is in node or text.
    int yylex() override;

    int line = 1;
    Node* node = nullptr;               // NAME and NUMBER
    const std::string* text = nullptr;  // STRING; stays valid while the scanner lives

protected:
    void LexerError(const char* msg) override;

private:
    void number();
    void name();
    void string();
    [[noreturn]] void lexicalError();

    Parser& compiler_;
    std::deque<std::string> strings_;
};

}  // namespace Rindel
