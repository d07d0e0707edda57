/*
 * Translates program text into postfix words in a single pass and stops at the first error.
 * Compile resets its outputs and hands them to a Parser, whose Run puts the declarations into the
 * symbol table and the statements into code. Characters pass from ReadChar through Next, which
 * keeps the current token in tok_, to the parsing methods, and these write words through Emit once
 * the operands are out. The methods for statements and expressions start with tok_ on their first
 * token and leave it on the first one they did not use. An error throws Failure, after which
 * Compile empties the code and removes the declared variables.
 */
#include "plix/compiler.h"

#include <cstring>

#include "common/display_format.h"
#include "plix/messages.h"

namespace orva::plix {
namespace {

constexpr int kEof = -1;
// Nesting of expressions and statements the parser follows. Deeper nesting is reported as
// too complicated instead of exhausting the parser's own stack.
constexpr int kMaxNesting = 1000;

struct Keyword {
    const char* word;
    uint16_t code;
};
// The words must be in lower case, because KeywordCode lowers only the letters of the text and an
// entry with a capital would never match. Operand emits the codes of constants and functions
// unchanged as opcodes.
constexpr Keyword kKeywords[] = {
    {"pi", kPi},
    {"record", kRecord},
    {"records", kRecords},
    {"true", kTrue},
    {"keep", kKeep},
    {"false", kFalse},
    {"delete", kDelete},
    {"undefined", kUndefinedWord},
    {"return", kReturn},
    {"sin", kSin},
    {"cos", kCos},
    {"tan", kTan},
    {"asin", kAsin},
    {"acos", kAcos},
    {"atan", kAtan},
    {"sinh", kSinh},
    {"cosh", kCosh},
    {"tanh", kTanh},
    {"degrees", kDegrees},
    {"radians", kRadians},
    {"sqrt", kSqrt},
    {"abs", kAbs},
    {"floor", kFloor},
    {"ceil", kCeil},
    {"ln", kLn},
    {"exp", kExp},
    {"log", kLog},
    {"pow", kPow},
    {"atan2", kAtan2},
    {"mod", kMod},
    {"hypot", kHypot},
    {"if", kIf},
    {"else", kElse},
    {"int", kIntWord},
    {"long", kLongWord},
    {"float", kFloatWord},
    {"double", kDoubleWord},
    {"local", kLocalWord},
};

// These tests compare plain character codes, so the locale has no influence. kEof fails them,
// which ends the loops over words, numbers and blanks at the end of the text.
bool IsLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(int c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Letter case is ignored, so Sin and PI are keywords too and cannot name a variable. The lengths
// must agree first, which keeps "integer" from matching "int".
uint16_t KeywordCode(std::string_view name) {
    for (const auto& k : kKeywords) {
        size_t n = std::strlen(k.word);
        if (n != name.size()) continue;
        size_t i = 0;
        while (i < n && Lower(name[i]) == k.word[i]) ++i;
        if (i == n) return k.code;
    }
    return kIdentifier;
}

struct Token {
    int code = kEnd;
    double number = 0.0;
    std::string name;
    int line = 0, column = 0;         // first character
    int endLine = 0, endColumn = -1;  // last character
};

// Thrown to the driver at the first error; it never leaves this file.
struct Failure {};

class Parser {
public:
    Parser(std::string_view text, SymbolTable& symbols, CompiledCode& code, CompileError& error)
        : text_(text), symbols_(symbols), code_(code), error_(error) {}

    // ReadChar and Next fill the look-ahead character and token the other methods expect. An empty
    // text is refused, but a text without declarations is not, since Declarations then consumes
    // nothing. StatementList stops quietly at a token that cannot continue it, so the last test is
    // what reports stray text such as an extra closing brace.
    void Run() {
        ReadChar();
        Next();
        if (tok_.code == kEnd) Fail(kErrNoDeclarations, CurrentPosition());
        Declarations();
        if (tok_.code == kEnd) Fail(kErrNoStatements, CurrentPosition());
        StatementList();
        if (tok_.code != kEnd) Fail(kErrIllegalStatement, StartPosition());
        Emit(kEnd);
    }

private:
    struct Position {
        int line, column;
    };

    // --- Errors ------------------------------------------------------------------------

    [[noreturn]] void Fail(int code, Position at) {
        error_.code = code;
        error_.message = ErrorText(code);
        error_.line = at.line;
        error_.column = at.column;
        error_.hasPosition = true;
        throw Failure{};
    }
    // Just after the previous token, or the start of the current token's line when that
    // token is on a later line.
    Position EndPosition() const {
        if (tok_.line > prev_.endLine) return {tok_.line, 0};
        return {prev_.endLine, prev_.endColumn + 1};
    }
    Position StartPosition() const { return {tok_.line, tok_.column}; }
    Position CurrentPosition() const { return {chLine_, chColumn_ + 1}; }

    // --- Characters and tokens ---------------------------------------------------------

    void ReadChar() {
        // The position of the previous character is kept because ch_ already stands after a token
        // when Next records where that token ended.
        lastLine_ = chLine_;
        lastColumn_ = chColumn_;
        chLine_ = nextLine_;
        chColumn_ = nextColumn_;
        if (next_ >= text_.size()) {
            ch_ = kEof;
            return;
        }
        // The cast keeps bytes from 128 up positive. As a signed char, 0xFF would be -1 and pass
        // for kEof, ending the text early.
        ch_ = static_cast<unsigned char>(text_[next_++]);
        // A line feed still belongs to the line it ends; the character after it is in column 0 of
        // the next line.
        if (ch_ == '\n') {
            ++nextLine_;
            nextColumn_ = 0;
        } else {
            ++nextColumn_;
        }
    }
    int Peek() const {
        return next_ < text_.size() ? static_cast<unsigned char>(text_[next_]) : kEof;
    }

    void SkipBlanksAndComments() {
        for (;;) {
            while (IsBlank(ch_)) ReadChar();
            if (ch_ != '/' || Peek() != '*') return;
            // The start of the comment goes into tok_ so that an unclosed comment is reported
            // where it opens, not at the end of the text.
            tok_.line = chLine_;
            tok_.column = chColumn_;
            // Both opening characters are consumed before the search begins, so the opening star
            // cannot also serve as the closing one.
            ReadChar();
            ReadChar();
            for (;;) {
                if (ch_ == kEof) Fail(kErrInvalidComment, StartPosition());
                if (ch_ == '*') {
                    ReadChar();
                    if (ch_ == '/') {
                        ReadChar();
                        break;
                    }
                    // The character after the star is examined again without reading on, so
                    // several stars before the slash still close the comment.
                    continue;
                }
                ReadChar();
            }
        }
    }

    // Appends the look-ahead character to a word or number of at most `max` characters.
    void Take(std::string& s, size_t max, int error) {
        if (s.size() >= max) Fail(error, CurrentPosition());
        s.push_back(static_cast<char>(ch_));
        ReadChar();
    }

    void Next() {
        // Must come before the blanks are skipped, because a comment overwrites the position in
        // tok_ and EndPosition needs the real one.
        prev_ = tok_;
        SkipBlanksAndComments();
        tok_.line = chLine_;
        tok_.column = chColumn_;
        tok_.name.clear();
        if (ch_ == kEof) {
            tok_.code = kEnd;
            tok_.endLine = chLine_;
            tok_.endColumn = chColumn_;
            return;
        }
        if (ch_ >= 128) Fail(kErrIllegalCharacter, CurrentPosition());
        if (IsLetter(ch_)) {
            while (IsLetter(ch_) || IsDigit(ch_)) Take(tok_.name, kMaxNameLength, kErrNameTooLong);
            tok_.code = KeywordCode(tok_.name);
        } else if (IsDigit(ch_)) {
            std::string& s = tok_.name;
            while (IsDigit(ch_)) Take(s, kMaxConstantLength, kErrInvalidConstant);
            if (ch_ == '.') {
                Take(s, kMaxConstantLength, kErrInvalidConstant);
                while (IsDigit(ch_)) Take(s, kMaxConstantLength, kErrInvalidConstant);
            }
            if (ch_ == 'E' || ch_ == 'e') {
                Take(s, kMaxConstantLength, kErrInvalidConstant);
                // Only a minus is taken after the exponent letter, so "1e+5" stops at "1e", which
                // the parse below refuses.
                if (ch_ == '-') Take(s, kMaxConstantLength, kErrInvalidConstant);
                while (IsDigit(ch_)) Take(s, kMaxConstantLength, kErrInvalidConstant);
            }
            // A number the parse refuses ("1e", or beyond the range of a double) is no
            // constant either.
            if (common::ParseNumber(s, tok_.number) != 0)
                Fail(kErrInvalidConstant, CurrentPosition());
            tok_.code = kNumber;
        } else {
            tok_.code = Operator();
        }
        tok_.endLine = lastLine_;
        tok_.endColumn = lastColumn_;
    }

    // One or two characters; the longer form first.
    int Operator() {
        int c = ch_;
        // Joins an equals sign only when it follows directly: "<=" is one token, while "< =" gives
        // two.
        auto pair = [&](int single, int withEquals) {
            ReadChar();
            if (ch_ != '=') return single;
            ReadChar();
            return withEquals;
        };
        switch (c) {
            case '<':
                return pair(kLess, kLessEqual);
            case '>':
                return pair(kGreater, kGreaterEqual);
            case '!':
                return pair(kNot, kNotEqual);
            case '=':
                return pair(kAssign, kEqual);
            case '+':
                return pair(kPlus, kPlusAssign);
            case '-':
                return pair(kMinus, kMinusAssign);
            case '*':
                return pair(kTimes, kTimesAssign);
            case '/':
                return pair(kDivide, kDivideAssign);
            default:
                break;
        }
        int code;
        switch (c) {
            case '&':
                code = kAnd;
                break;
            case '|':
                code = kOr;
                break;
            case '(':
                code = kOpenParen;
                break;
            case ')':
                code = kCloseParen;
                break;
            case '{':
                code = kOpenBrace;
                break;
            case '}':
                code = kCloseBrace;
                break;
            case ',':
                code = kComma;
                break;
            case ';':
                code = kSemicolon;
                break;
            default:
                Fail(kErrIllegalCharacter, CurrentPosition());
        }
        ReadChar();
        return code;
    }

    // --- Code --------------------------------------------------------------------------

    void Word(uint16_t w) {
        if (code_.length() >= kMaxCodeWords) Fail(kErrTooComplicated, CurrentPosition());
        code_.words.push_back(w);
    }
    // Follows the stack height while code is written: a push raises depth_, a two-operand operator
    // or a store lowers it, and code_.depth keeps the highest value. Starting from 0, "a = b + c"
    // takes it through 1, 2, 1 and 0, so code_.depth becomes 2. Both tests rely on the opcodes of
    // a group being consecutive.
    void Emit(uint16_t op) {
        if (op >= kNumber && op <= kIdentifier) {
            if (++depth_ > code_.depth) code_.depth = depth_;
            if (depth_ > kMaxDepth) Fail(kErrTooComplicated, CurrentPosition());
        } else if (op >= kLess && op <= kAssign) {
            --depth_;
        }
        Word(op);
    }
    void Emit(uint16_t op, int operand) {
        Emit(op);
        Word(static_cast<uint16_t>(operand));
    }
    void EmitConstant(double v) {
        Emit(kNumber);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Shifting puts the low word first whatever the machine's byte order. 1.0 has the bits
        // 0x3FF0000000000000 and is written as 0, 0, 0, 0x3FF0.
        for (int i = 0; i < 4; ++i) Word(static_cast<uint16_t>(bits >> (16 * i)));
    }

    // --- Declarations ------------------------------------------------------------------

    void Declarations() {
        while (tok_.code >= kIntWord && tok_.code <= kLocalWord) {
            int type;
            bool local = false;
            switch (tok_.code) {
                case kIntWord:
                    type = kTypeInt;
                    break;
                case kLongWord:
                    type = kTypeLong;
                    break;
                case kFloatWord:
                    type = kTypeFloat;
                    break;
                case kDoubleWord:
                    type = kTypeDouble;
                    break;
                case kLocalWord:
                    type = kTypeDouble;
                    local = true;
                    break;
                default:
                    Fail(kErrBadCode, CurrentPosition());
            }
            do {
                Next();
                if (tok_.code != kIdentifier) Fail(kErrMissingVariableName, StartPosition());
                Declare(type, local);
                Next();
            } while (tok_.code == kComma);
            if (tok_.code != kSemicolon) Fail(kErrMissingSemicolon, EndPosition());
            Next();
        }
    }

    void Declare(int type, bool local) {
        // The fields come first in the table and the declared variables after them. With 3 fields,
        // an index of 0 to 2 is a field, which may be declared again with its own type, 3 or more
        // is a variable declared earlier, and a negative index means a new name.
        int i = symbols_.find(tok_.name);
        if (i >= symbols_.fieldCount()) Fail(kErrAlreadyDeclared, StartPosition());
        if (i >= 0) {
            if (symbols_[i].type != type) Fail(kErrTypeMismatch, StartPosition());
            return;  // confirms the field
        }
        if (symbols_.addVariable(tok_.name, type, local) < 0)
            Fail(kErrTooManyVariables, StartPosition());
    }

    // --- Statements --------------------------------------------------------------------

    struct Nest {
        // Open if statements and expressions are counted together, since both use the parser's own
        // stack. If the constructor throws, the destructor does not run and the count stays
        // raised, which does not matter because Failure ends the parse.
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.nesting_ > kMaxNesting) p_.Fail(kErrTooComplicated, p_.CurrentPosition());
        }
        ~Nest() { --p_.nesting_; }
        Parser& p_;
    };

    // The first statement may be empty or a return; after it, only an if or an assignment
    // continues the list. The caller decides whether the token that ended it is acceptable.
    void StatementList() {
        Statement();
        while (tok_.code == kIf || tok_.code == kIdentifier) Statement();
    }

    void Statement() {
        switch (tok_.code) {
            case kIdentifier:
                Assignment();
                break;
            case kIf:
                IfStatement();
                break;
            case kReturn:
                ReturnStatement();
                break;
            default:
                break;  // an empty statement ends the list
        }
    }

    // Looks up the name in tok_, so it has to be called before Next replaces that token.
    int Variable() {
        int i = symbols_.find(tok_.name);
        if (i < 0) Fail(kErrUndeclared, StartPosition());
        return i;
    }

    void Assignment() {
        int target = Variable();
        Next();
        int op = tok_.code;
        if (op < kAssign || op > kDivideAssign) Fail(kErrMissingAssignment, EndPosition());
        Next();
        // A compound assignment pushes the old value first, which makes it the left operand: "x -=
        // y" becomes push x, push y, subtract, store x.
        if (op != kAssign) Emit(kIdentifier, target);
        Expression();
        // Holds only while the compound codes stand in the same order as kPlus, kMinus, kTimes and
        // kDivide, because the distance from kPlusAssign is carried over to kPlus.
        if (op != kAssign) Emit(static_cast<uint16_t>(op - kPlusAssign + kPlus));
        Emit(kAssign, target);
        if (tok_.code != kSemicolon) Fail(kErrMissingSemicolon, EndPosition());
        Next();
    }

    // Label f marks the end of the whole statement and g the start of the else part. With f = 0
    // and g = 1 the code reads: condition, if 1, first body, jump 0, label 1, else body, label 0.
    // Labels are written after the jumps to them, because the interpreter searches only forwards.
    // Without an else the two labels simply follow each other.
    void IfStatement() {
        Nest nest(*this);
        Next();
        if (tok_.code != kOpenParen) Fail(kErrMissingOpenParen, EndPosition());
        int f = code_.labels++;
        Next();
        Expression();
        int g = code_.labels++;
        if (tok_.code != kCloseParen) Fail(kErrMissingCloseParen, EndPosition());
        Emit(kIf, g);
        Next();
        Body();
        Emit(kJump, f);
        Emit(kLabel, g);
        if (tok_.code == kElse) {
            Next();
            Body();
        }
        Emit(kLabel, f);
    }

    // A body without braces is a single statement, possibly empty. It may be another if, which is
    // how "else if" works, and each link of such a chain adds a nesting level.
    void Body() {
        if (tok_.code != kOpenBrace) {
            Statement();
            return;
        }
        Next();
        StatementList();
        if (tok_.code != kCloseBrace) Fail(kErrMissingBrace, EndPosition());
        Next();
    }

    void ReturnStatement() {
        Next();
        if (tok_.code != kOpenParen) Fail(kErrMissingOpenParen, EndPosition());
        Next();
        Expression();
        if (tok_.code != kCloseParen) Fail(kErrMissingCloseParen, EndPosition());
        Next();
        Emit(kReturn);
        if (tok_.code != kSemicolon) Fail(kErrMissingSemicolon, EndPosition());
        Next();
    }

    // --- Expressions -------------------------------------------------------------------

    // [!] and-expression [| or-expression]: the vertical bar groups to the right.
    void Expression() {
        Nest nest(*this);
        // The ! covers the whole and-expression: "!a & b" means !(a & b), while "!a | b" means
        // (!a) | b. It is accepted only where an expression starts, so "a & !b" fails and "a &
        // (!b)" is needed.
        bool negate = tok_.code == kNot;
        if (negate) Next();
        AndExpression();
        if (negate) Emit(kNot);
        if (tok_.code == kOr) {
            Next();
            // Each bar adds a nesting level, so a long chain of | counts towards kMaxNesting. A
            // chain of & is handled by a loop and does not.
            Expression();
            Emit(kOr);
        }
    }

    void AndExpression() {
        Relation();
        while (tok_.code == kAnd) {
            Next();
            Relation();
            Emit(kAnd);
        }
    }

    // Comparisons group from the left and use the 0 or 1 of the one before: "3 > 2 > 1" ends as 1
    // > 1 and gives 0.
    void Relation() {
        Sum();
        while (tok_.code >= kLess && tok_.code <= kGreater) {
            auto op = static_cast<uint16_t>(tok_.code);
            Next();
            Sum();
            Emit(op);
        }
    }

    void Sum() {
        Product();
        while (tok_.code == kPlus || tok_.code == kMinus) {
            auto op = static_cast<uint16_t>(tok_.code);
            Next();
            Product();
            Emit(op);
        }
    }

    void Product() {
        Factor();
        while (tok_.code == kTimes || tok_.code == kDivide) {
            auto op = static_cast<uint16_t>(tok_.code);
            Next();
            Factor();
            Emit(op);
        }
    }

    void Factor() {
        if (tok_.code != kMinus) {
            Operand();
            return;
        }
        Next();
        // Two signs in a row are refused, but "a - -b" passes, because Sum has already taken the
        // first minus.
        if (tok_.code == kMinus) Fail(kErrMissingOperand, EndPosition());
        Operand();
        Emit(kNegate);
    }

    void Operand() {
        const int code = tok_.code;
        if (code == kNumber) {
            EmitConstant(tok_.number);
            Next();
        } else if (code == kIdentifier) {
            Emit(kIdentifier, Variable());
            Next();
        } else if (code >= kPi && code <= kUndefinedWord) {
            Emit(static_cast<uint16_t>(code));
            Next();
        } else if (code >= kSin && code <= kHypot) {
            Next();
            if (tok_.code != kOpenParen) Fail(kErrMissingOpenParen, EndPosition());
            Next();
            Expression();
            // Functions from kPow on take two arguments and those before it one, so the code given
            // to a new function decides how it is parsed. Arguments are pushed as written; for
            // pow(a, b) the interpreter pops b first.
            if (code >= kPow) {
                if (tok_.code != kComma) Fail(kErrMissingComma, EndPosition());
                Next();
                Expression();
            }
            if (tok_.code != kCloseParen) Fail(kErrMissingCloseParen, EndPosition());
            Emit(static_cast<uint16_t>(code));
            Next();
        } else if (code == kOpenParen) {
            Next();
            Expression();
            if (tok_.code != kCloseParen) Fail(kErrMissingCloseParen, EndPosition());
            Next();
        } else {
            Fail(kErrMissingOperand, EndPosition());
        }
    }

    std::string_view text_;
    size_t next_ = 0;                    // index of the next character to read
    int nextLine_ = 0, nextColumn_ = 0;  // its position
    int ch_ = kEof;                      // the look-ahead character
    int chLine_ = 0, chColumn_ = -1;
    int lastLine_ = 0, lastColumn_ = -1;  // the character read before it
    Token tok_, prev_;
    SymbolTable& symbols_;
    CompiledCode& code_;
    CompileError& error_;
    int depth_ = 0;
    int nesting_ = 0;
};

}  // namespace

bool Compile(std::string_view source, SymbolTable& symbols, CompiledCode& code,
             CompileError& error) {
    error = CompileError{};
    code = CompiledCode{};
    // Variables left from an earlier compilation would make the same declarations fail as
    // repeated.
    symbols.clearVariables();
    if (source.data() == nullptr) {
        error.code = kErrNoCode;
        error.message = ErrorText(kErrNoCode);
        error.hasPosition = true;  // at the start: nothing was read
        error.line = 0;
        error.column = 0;
        return false;
    }
    try {
        Parser parser(source, symbols, code, error);
        parser.Run();
    } catch (const Failure&) {
        symbols.clearVariables();
        code = CompiledCode{};
        return false;
    } catch (...) {
        // Out of memory while building the code.
        symbols.clearVariables();
        code = CompiledCode{};
        // Without a position, FormatCompileError shows the bare message.
        error = CompileError{kErrTooLarge, ErrorText(kErrTooLarge), 0, 0, false};
        return false;
    }
    return true;
}

std::string FormatCompileError(const CompileError& error) {
    if (!error.hasPosition) return error.message;
    return error.message + " at line " + std::to_string(error.line + 1);
}

}  // namespace orva::plix
