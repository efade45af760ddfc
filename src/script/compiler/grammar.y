/* Grammar of the bullet-script language. Declarations are carried out as they are reduced;
   function bodies are kept as trees for code generation. */
%require "3.2"
%language "c++"
%define api.namespace {Rindel}
%define api.parser.class {BisonParser}
%parse-param {Parser& compiler} {Scanner& scanner}
%lex-param {Scanner& scanner}
%expect 0

%code requires {
#include <string>
namespace Rindel {
class Parser;
class Scanner;
struct Node;
}
}

%union {
    Rindel::Node* node;
    const std::string* text;
}

%code {
#include "script/compiler/parse_error.h"
#include "script/compiler/parser.h"
#include "script/compiler/rindel_scanner.h"

namespace Rindel {

// The parser's way of reading a token: the code and its value.
static int fetchToken(BisonParser::value_type* value, Scanner& scanner) {
    const int code = scanner.yylex();
    if (code == BisonParser::token::STRING) {
        value->text = scanner.text;
    } else {
        value->node = scanner.node;
    }
    return code;
}

static int yylex(BisonParser::value_type* value, Scanner& scanner) {
    return fetchToken(value, scanner);
}

}  // namespace Rindel

}

%token IMPORT BULLET FUNC CONST VAR IF ELSE FOR WHILE CONTINUE BREAK RETURN NEW THIS WAIT TASK EXIT
%token <node> NAME NUMBER
%token <text> STRING
%token OROR ANDAND EQ NE LE GE INC DEC ADDEQ SUBEQ MULEQ DIVEQ MODEQ

%type <node> option params paramList constDecl varDecl typeOpt indexOpt initOpt
%type <node> statements statement expr lvalue args argList

%precedence '=' ADDEQ SUBEQ MULEQ DIVEQ MODEQ
%precedence THEN
%precedence ELSE
%precedence NEWBARE
%left OROR
%left ANDAND
%left EQ NE '<' LE '>' GE
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY

%%

program
    : declarations
    ;

declarations
    : %empty
    | declaration declarations
    ;

declaration
    : IMPORT STRING                 { compiler.declareImport(*$2); }
    | CONST NAME '=' expr ';'       { compiler.declareConst($2, $4, scanner.line); }
    | bulletHead '{' members '}'    { compiler.endBullet(); }
    | FUNC NAME '(' params ')' '{' statements '}'   { compiler.declareFunc($2, $4, $7, scanner.line); }
    ;

bulletHead
    : BULLET NAME                   { compiler.beginBullet($2, nullptr, scanner.line); }
    | BULLET NAME '<' option '>'    { compiler.beginBullet($2, $4, scanner.line); }
    ;

members
    : %empty
    | member members
    ;

member
    : FUNC NAME '(' params ')' '{' statements '}'   { compiler.declareFunc($2, $4, $7, scanner.line); }
    | constDecl ';'                 { compiler.declareConst($1->link(0), $1->link(1), scanner.line);
                                      compiler.freeNode($1); }
    | varDecl ';'                   { compiler.declareMemberVar($1, scanner.line); }
    ;

params
    : %empty                        { $$ = nullptr; }
    | paramList                     { $$ = $1; }
    ;

paramList
    : NAME                          { $$ = compiler.newNode(NodeKind::ParamList, scanner.line, $1, nullptr, nullptr); }
    | NAME ',' paramList            { $$ = compiler.newNode(NodeKind::ParamList, scanner.line, $1, nullptr, $3); }
    | '<' NAME '>' NAME             { $$ = compiler.newNode(NodeKind::ParamList, scanner.line, $4, $2, nullptr); }
    | '<' NAME '>' NAME ',' paramList   { $$ = compiler.newNode(NodeKind::ParamList, scanner.line, $4, $2, $6); }
    ;

constDecl
    : CONST NAME '=' expr           { $$ = compiler.newNode(NodeKind::ConstDecl, scanner.line, $2, $4); }
    ;

varDecl
    : VAR typeOpt NAME indexOpt initOpt { $$ = compiler.newNode(NodeKind::VarDecl, scanner.line, $3, $5, $2, $4); }
    ;

typeOpt
    : %empty                        { $$ = nullptr; }
    | '<' NAME '>'                  { $$ = $2; }
    ;

indexOpt
    : %empty                        { $$ = nullptr; }
    | '[' expr ']'                  { $$ = $2; }
    ;

initOpt
    : %empty                        { $$ = nullptr; }
    | '=' expr                      { $$ = $2; }
    ;

statements
    : %empty                        { $$ = nullptr; }
    | statement statements          { $$ = compiler.newNode(NodeKind::StatementList, scanner.line, $1, $2); }
    ;

statement
    : constDecl ';'                 { $$ = $1; }
    | varDecl ';'                   { $$ = $1; }
    | CONTINUE ';'                  { $$ = compiler.newNode(NodeKind::Continue, scanner.line); }
    | BREAK ';'                     { $$ = compiler.newNode(NodeKind::Break, scanner.line); }
    | RETURN ';'                    { $$ = compiler.newNode(NodeKind::Return, scanner.line); }
    | RETURN expr ';'               { $$ = compiler.newNode(NodeKind::Return, scanner.line, $2); }
    | WAIT expr ';'                 { $$ = compiler.newNode(NodeKind::Wait, scanner.line, $2); }
    | TASK NAME '(' args ')' ';'    { $$ = compiler.newNode(NodeKind::Task, scanner.line, $2, $4); }
    | EXIT ';'                      { $$ = compiler.newNode(NodeKind::Exit, scanner.line); }
    | IF '(' expr ')' statement %prec THEN          { $$ = compiler.newNode(NodeKind::If, scanner.line, $3, $5); }
    | IF '(' expr ')' statement ELSE statement      { $$ = compiler.newNode(NodeKind::If, scanner.line, $3, $5, $7); }
    | FOR '(' expr ';' expr ';' expr ')' statement  { $$ = compiler.newNode(NodeKind::For, scanner.line, $3, $5, $7, $9); }
    | FOR '(' varDecl ';' expr ';' expr ')' statement { $$ = compiler.newNode(NodeKind::For, scanner.line, $3, $5, $7, $9); }
    | WHILE '(' expr ')' statement  { $$ = compiler.newNode(NodeKind::While, scanner.line, $3, $5); }
    | '{' statements '}'            { $$ = compiler.newNode(NodeKind::Block, scanner.line, $2); }
    | expr ';'                      { $$ = compiler.newNode(NodeKind::ExprStatement, scanner.line, $1); }
    ;

expr
    : NAME '(' args ')'             { $$ = compiler.newNode(NodeKind::Call, scanner.line, $1, $3); }
    | lvalue '.' NAME '(' args ')'  { $$ = compiler.newNode(NodeKind::Call, scanner.line, $3, $5, $1); }
    | NEW NAME '<' option '>' '(' args ')'  { $$ = compiler.newNode(NodeKind::New, scanner.line, $2, $4, $7); }
    | NEW NAME '<' option '>'       { $$ = compiler.newNode(NodeKind::New, scanner.line, $2, $4); }
    | NEW NAME '(' args ')'         { $$ = compiler.newNode(NodeKind::New, scanner.line, $2, nullptr, $4); }
    | NEW NAME %prec NEWBARE        { $$ = compiler.newNode(NodeKind::New, scanner.line, $2); }
    | THIS                          { $$ = compiler.newNode(NodeKind::This, scanner.line); }
    | lvalue                        { $$ = $1; }
    | NUMBER                        { $$ = $1; }
    | '(' expr ')'                  { $$ = $2; }
    | expr OROR expr                { $$ = compiler.newBinary(NodeKind::Or, $1, $3, scanner.line); }
    | expr ANDAND expr              { $$ = compiler.newBinary(NodeKind::And, $1, $3, scanner.line); }
    | expr EQ expr                  { $$ = compiler.newBinary(NodeKind::Eq, $1, $3, scanner.line); }
    | expr NE expr                  { $$ = compiler.newBinary(NodeKind::Ne, $1, $3, scanner.line); }
    | expr '<' expr                 { $$ = compiler.newBinary(NodeKind::Lt, $1, $3, scanner.line); }
    | expr LE expr                  { $$ = compiler.newBinary(NodeKind::Le, $1, $3, scanner.line); }
    | expr '>' expr                 { $$ = compiler.newBinary(NodeKind::Gt, $1, $3, scanner.line); }
    | expr GE expr                  { $$ = compiler.newBinary(NodeKind::Ge, $1, $3, scanner.line); }
    | expr '+' expr                 { $$ = compiler.newBinary(NodeKind::Add, $1, $3, scanner.line); }
    | expr '-' expr                 { $$ = compiler.newBinary(NodeKind::Sub, $1, $3, scanner.line); }
    | expr '*' expr                 { $$ = compiler.newBinary(NodeKind::Mul, $1, $3, scanner.line); }
    | expr '/' expr                 { $$ = compiler.newBinary(NodeKind::Div, $1, $3, scanner.line); }
    | expr '%' expr                 { $$ = compiler.newBinary(NodeKind::Mod, $1, $3, scanner.line); }
    | '+' expr %prec UNARY          { $$ = compiler.newNode(NodeKind::Plus, scanner.line, $2); }
    | '-' expr %prec UNARY          { $$ = compiler.newNode(NodeKind::Negate, scanner.line, $2); }
    | '!' expr %prec UNARY          { $$ = compiler.newNode(NodeKind::Not, scanner.line, $2); }
    | INC lvalue                    { $$ = compiler.newNode(NodeKind::Increment, scanner.line, nullptr, $2); }
    | DEC lvalue                    { $$ = compiler.newNode(NodeKind::Decrement, scanner.line, nullptr, $2); }
    | lvalue INC                    { $$ = compiler.newNode(NodeKind::Increment, scanner.line, $1); }
    | lvalue DEC                    { $$ = compiler.newNode(NodeKind::Decrement, scanner.line, $1); }
    | lvalue '=' expr               { $$ = compiler.newNode(NodeKind::Assign, scanner.line, $1, $3); }
    | lvalue ADDEQ expr             { $$ = compiler.newCompoundAssign(NodeKind::Add, $1, $3, scanner.line); }
    | lvalue SUBEQ expr             { $$ = compiler.newCompoundAssign(NodeKind::Sub, $1, $3, scanner.line); }
    | lvalue MULEQ expr             { $$ = compiler.newCompoundAssign(NodeKind::Mul, $1, $3, scanner.line); }
    | lvalue DIVEQ expr             { $$ = compiler.newCompoundAssign(NodeKind::Div, $1, $3, scanner.line); }
    | lvalue MODEQ expr             { $$ = compiler.newCompoundAssign(NodeKind::Mod, $1, $3, scanner.line); }
    ;

lvalue
    : NAME indexOpt                 { $$ = compiler.newNode(NodeKind::Identifier, scanner.line, $1, $2); }
    ;

option
    : NUMBER                        { $$ = $1; }
    | lvalue                        { $$ = $1; }
    | '(' expr ')'                  { $$ = $2; }
    ;

args
    : %empty                        { $$ = nullptr; }
    | argList                       { $$ = $1; }
    ;

argList
    : expr                          { $$ = compiler.newNode(NodeKind::ArgList, scanner.line, $1); }
    | expr ',' argList              { $$ = compiler.newNode(NodeKind::ArgList, scanner.line, $1, $3); }
    ;

%%

namespace Rindel {

// A syntax error ends the compile; there is no recovery.
[[noreturn]] static void reportSyntaxError(const Scanner& scanner) {
    throw ParseError("%d: 構文エラー", scanner.line);
}

void BisonParser::error(const std::string&) { reportSyntaxError(scanner); }

void yyparse(Parser& compiler, Scanner& scanner) {
    BisonParser parser(compiler, scanner);
    parser.parse();
}

}  // namespace Rindel
