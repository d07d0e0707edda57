// The compiler: every error with its position, the grammar's quirks, declarations and the
// code it writes.

#include <gtest/gtest.h>

#include <cstring>

#include "plix/messages.h"
#include "plix/plix_codes.h"
#include "plix_test_util.h"

namespace orva::plix {
namespace {

using test::SampleFields;

struct ErrorCase {
    std::string source;
    int code;
    int line, column;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string ManyDeclarations(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "double v" + std::to_string(i) + ";\n";
    return s + "a = 1;";
}

TEST(PlixCompiler, ErrorsWithTheirPositions) {
    const ErrorCase cases[] = {
        // current rule: the column after the character being read
        {"", kErrNoDeclarations, 0, 1},
        {"  \n ", kErrNoDeclarations, 1, 2},
        {"int q;", kErrNoStatements, 0, 7},
        {"a = 1 @ 2;", kErrIllegalCharacter, 0, 7},
        {"a = .5;", kErrIllegalCharacter, 0, 5},
        {"a = \xE9;", kErrIllegalCharacter, 0, 5},
        {"a = 1;\nb = 2 # 3;", kErrIllegalCharacter, 1, 7},
        {"a = 1234567890123;", kErrInvalidConstant, 0, 17},
        {"a = 1e+5;", kErrInvalidConstant, 0, 7},
        {"a = 9e999;", kErrInvalidConstant, 0, 10},
        {"abcdefghijklm = 1;", kErrNameTooLong, 0, 13},
        {"a = 1+(" + Repeat("1+(", 99) + "1" + Repeat(")", 100) + ");", kErrTooComplicated, 0, 306},
        // start-token rule: where the current token starts
        {"/* open", kErrInvalidComment, 0, 0},
        {"a = 1;\n  /* x */ /* y", kErrInvalidComment, 1, 10},
        {"int ;", kErrMissingVariableName, 0, 4},
        {"int q, q; a = 1;", kErrAlreadyDeclared, 0, 7},
        {"int q;\ndouble q;\na = 1;", kErrAlreadyDeclared, 1, 7},
        {"local a; a = 1;", kErrTypeMismatch, 0, 6},
        {"float b; a = 1;", kErrTypeMismatch, 0, 6},
        {"zz = 1;", kErrUndeclared, 0, 0},
        {"a = 2 * zz;", kErrUndeclared, 0, 8},
        {"a = 1; return(1);", kErrIllegalStatement, 0, 7},
        {"a = 1;\n  }", kErrIllegalStatement, 1, 2},
        {"a = 1;;", kErrIllegalStatement, 0, 6},
        {ManyDeclarations(26), kErrTooManyVariables, 25, 7},
        // end-token rule: just after the previous token, or column 0 of a later line
        {"a = 1", kErrMissingSemicolon, 0, 5},
        {"a = 1\nb = 2;", kErrMissingSemicolon, 1, 0},
        {"int q a = 1;", kErrMissingSemicolon, 0, 5},
        {"return(1)", kErrMissingSemicolon, 0, 9},
        {"a = ;", kErrMissingOperand, 0, 3},
        {"a = --1;", kErrMissingOperand, 0, 5},
        {"a = 1 & !b;", kErrMissingOperand, 0, 7},
        {"a = 1 +\n\n;", kErrMissingOperand, 2, 0},
        {"a 1;", kErrMissingAssignment, 0, 1},
        {"a == 1;", kErrMissingAssignment, 0, 1},
        {"if (a) { a = 1; ", kErrMissingBrace, 0, 15},
        {"if (a) { a = 1; return(1); }", kErrMissingBrace, 0, 15},
        {"if a) a = 1;", kErrMissingOpenParen, 0, 2},
        {"a = sqrt 1);", kErrMissingOpenParen, 0, 8},
        {"return 1;", kErrMissingOpenParen, 0, 6},
        {"a = (1;", kErrMissingCloseParen, 0, 6},
        {"if (a a = 1;", kErrMissingCloseParen, 0, 5},
        {"a = sqrt(1;", kErrMissingCloseParen, 0, 10},
        {"a = pow(1 2);", kErrMissingComma, 0, 9},
    };
    for (const auto& c : cases) {
        SymbolTable s = SampleFields();
        CompiledCode code;
        CompileError e;
        EXPECT_FALSE(Compile(c.source, s, code, e)) << c.source;
        EXPECT_EQ(e.code, c.code) << c.source << ": " << e.message;
        EXPECT_EQ(e.message, ErrorText(c.code));
        EXPECT_TRUE(e.hasPosition);
        EXPECT_EQ(e.line, c.line) << c.source;
        EXPECT_EQ(e.column, c.column) << c.source;
        EXPECT_EQ(s.count(), s.fieldCount()) << "a failed compilation keeps no variable";
    }
}

TEST(PlixCompiler, CodeOverLengthLimit) {
    // Each "a = 1;" is seven words: 2285 of them and the end word fit, the next does not.
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(Compile(Repeat("a = 1;\n", 2285), s, code, e)) << e.message;
    EXPECT_EQ(code.length(), 2285 * 7 + 1);
    EXPECT_FALSE(Compile(Repeat("a = 1;\n", 2286), s, code, e));
    EXPECT_EQ(e.code, kErrTooComplicated);
    EXPECT_EQ(e.line, 2285);
}

TEST(PlixCompiler, DeepNestingFailsInsteadOfOverflowing) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    EXPECT_FALSE(Compile("a = " + Repeat("(", 200000) + "1;", s, code, e));
    EXPECT_EQ(e.code, kErrTooComplicated);
    EXPECT_FALSE(Compile(Repeat("if (a) ", 200000) + "a = 1;", s, code, e));
    EXPECT_EQ(e.code, kErrTooComplicated);
    // Parentheses alone do not deepen the stack: a hundred and fifty of them compile.
    EXPECT_TRUE(Compile("a = " + Repeat("(", 150) + "1" + Repeat(")", 150) + ";", s, code, e))
        << e.message;
    EXPECT_EQ(code.depth, 1);
}

TEST(PlixCompiler, NoTextAtAll) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    EXPECT_FALSE(Compile(std::string_view(), s, code, e));
    EXPECT_EQ(e.code, kErrNoCode);
    EXPECT_EQ(e.message, "No Code!!");
}

TEST(PlixCompiler, StatementListQuirks) {
    const char* compiles[] = {
        "if (a) return(1); a = 2;",  // a return that is the first statement of a body
        "if (a) { return(1); } else a = 1;",
        "if (a) { } a = 1;",  // empty braces
        "return(a);",
        "a = 1 < 2 < 3;",  // a chain of comparisons
        "a = !b | !a;",    // "!" after a vertical bar starts an or-expression
        "a = sqrt(!b);",
        "a = 1e-5 + 2.5E3 + 1.;",
        "abcdefghijkl = 1;",  // 12 characters
        "/* a comment \xE9 */ a = 1; /* another */",
        "a = b/*c*/+1;",
        "A = 1; B = 2; T = 3;",  // letter case ignored
        "int a; a = 1;",         // confirms the int field
        "double t; t = 1;",      // a text field counts as double
        "int a; int a; a = 1;",  // confirming a field twice
        "a = 1 +\n2;",
    };
    for (const char* src : compiles) {
        SymbolTable s = SampleFields();
        s.addField("abcdefghijkl", 4);
        CompiledCode code;
        CompileError e;
        EXPECT_TRUE(Compile(src, s, code, e))
            << src << ": " << e.message << " at " << e.line << ":" << e.column;
    }
}

TEST(PlixCompiler, DeclarationsAddSymbols) {
    SymbolTable s = SampleFields();
    const int fields = s.count();
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(Compile("int k, m; local w; float b2; a = 1;", s, code, e)) << e.message;
    ASSERT_EQ(s.count(), fields + 4);
    EXPECT_EQ(s[fields].name, "k");
    EXPECT_EQ(s[fields].type, kTypeInt);
    EXPECT_EQ(s[fields].size, 2);
    EXPECT_FALSE(s[fields].local);
    EXPECT_EQ(s[fields + 2].name, "w");
    EXPECT_TRUE(s[fields + 2].local);
    EXPECT_EQ(s[fields + 2].type, kTypeDouble);
    EXPECT_EQ(s[fields + 3].type, kTypeFloat);
    EXPECT_FALSE(s[fields + 3].defined);
    // Compiling again starts from the fields.
    ASSERT_TRUE(Compile("a = 1;", s, code, e));
    EXPECT_EQ(s.count(), fields);
}

std::vector<uint16_t> Words(std::initializer_list<int> w) {
    std::vector<uint16_t> v;
    for (int x : w) v.push_back(static_cast<uint16_t>(x));
    return v;
}

std::vector<uint16_t> CodeOf(const char* src) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    EXPECT_TRUE(Compile(src, s, code, e)) << src << ": " << e.message;
    return code.words;
}

TEST(PlixCompiler, PostfixCode) {
    // a = 0, b = 1, t = 2 by symbol number.
    EXPECT_EQ(CodeOf("a = b;"), Words({12, 1, 25, 0, 0}));
    // "!" negates the and-expression before the bar; bars group to the right.
    EXPECT_EQ(CodeOf("a = !a & b | t;"), Words({12, 0, 12, 1, 19, 54, 12, 2, 20, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a = a | b | t;"), Words({12, 0, 12, 1, 12, 2, 20, 20, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a = a - b - t;"), Words({12, 0, 12, 1, 22, 12, 2, 22, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a = -b * t;"), Words({12, 1, 53, 12, 2, 23, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a -= b;"), Words({12, 0, 12, 1, 22, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a /= b;"), Words({12, 0, 12, 1, 24, 25, 0, 0}));
    EXPECT_EQ(CodeOf("a = pow(b, t) + pi + record + records + undefined;"),
              Words({12, 1, 12, 2, 49, 4, 21, 5, 21, 6, 21, 11, 21, 25, 0, 0}));
    EXPECT_EQ(CodeOf("return(keep);"), Words({8, 30, 0}));
    // if: f = 0 is taken before the condition, g = 1 after it.
    EXPECT_EQ(CodeOf("if (a) b = t; else t = b;"),
              Words({12, 0, 57, 1, 12, 2, 25, 1, 1, 0, 2, 1, 12, 1, 25, 2, 2, 0, 0}));
    EXPECT_EQ(CodeOf("if (a) if (b) t = 1;"),
              Words({12, 0, 57, 1, 12, 1, 57, 3, 3, 0, 0, 0, 0x3FF0, 25,
                     2,  1, 2,  2, 3,  2, 2,  1, 0, 2, 1, 2, 0,      0}));
    // A constant is its IEEE double in four little-endian words.
    auto c = CodeOf("a = 1.5;");
    ASSERT_EQ(c.size(), 8u);
    double v = 1.5;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    EXPECT_EQ(c[0], 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[1 + i], static_cast<uint16_t>(bits >> (16 * i)));
}

TEST(PlixCompiler, DepthIsAnUpperBound) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    ASSERT_TRUE(Compile("a = b + t * (a - 1); b = pow(1, 2);", s, code, e));
    // b, t, a, 1 pushed before any operator; the two-argument function does not pop.
    EXPECT_EQ(code.depth, 4);
}

TEST(PlixCompiler, FormatsTheMessage) {
    CompileError e{kErrMissingSemicolon, "Missing ';'", 2, 4, true};
    EXPECT_EQ(FormatCompileError(e), "Missing ';' at line 3");
    e.hasPosition = false;
    EXPECT_EQ(FormatCompileError(e), "Missing ';'");
}

}  // namespace
}  // namespace orva::plix
