#pragma once
// The token codes of the algorithm language, which are also the opcodes of its compiled code,
// and the error codes of the compiler and the interpreter.

#include <cstdint>

namespace orva::plix {

// Tokens and opcodes. Codes 4 to 11 and 31 to 54 are both a token and the opcode it emits.
enum Code : uint16_t {
    kEnd = 0,     // end of text / end of code
    kJump = 1,    // opcode: jump to a label
    kLabel = 2,   // opcode: label
    kNumber = 3,  // token: number / opcode: push constant
    kPi = 4,
    kRecord = 5,
    kRecords = 6,
    kTrue = 7,
    kKeep = 8,
    kFalse = 9,
    kDelete = 10,
    kUndefinedWord = 11,
    kIdentifier = 12,  // token: identifier / opcode: push variable
    kLess = 13,
    kLessEqual = 14,
    kNotEqual = 15,
    kEqual = 16,
    kGreaterEqual = 17,
    kGreater = 18,
    kAnd = 19,
    kOr = 20,
    kPlus = 21,
    kMinus = 22,
    kTimes = 23,
    kDivide = 24,
    kAssign = 25,  // token "=" / opcode: store
    kPlusAssign = 26,
    kMinusAssign = 27,
    kTimesAssign = 28,
    kDivideAssign = 29,
    kReturn = 30,
    kSin = 31,
    kCos = 32,
    kTan = 33,
    kAsin = 34,
    kAcos = 35,
    kAtan = 36,
    kSinh = 37,
    kCosh = 38,
    kTanh = 39,
    kDegrees = 40,
    kRadians = 41,
    kSqrt = 42,
    kAbs = 43,
    kFloor = 44,
    kCeil = 45,
    kLn = 46,
    kExp = 47,
    kLog = 48,
    kPow = 49,
    kAtan2 = 50,
    kMod = 51,
    kHypot = 52,
    kNegate = 53,
    kNot = 54,  // token "!" / opcode: not
    kOpenParen = 55,
    kCloseParen = 56,
    kIf = 57,  // token "if" / opcode: jump if false
    kElse = 58,
    kOpenBrace = 59,
    kCloseBrace = 60,
    kIntWord = 61,
    kLongWord = 62,
    kFloatWord = 63,
    kDoubleWord = 64,
    kLocalWord = 65,
    kComma = 66,
    kSemicolon = 67,
};

// Error codes; their texts are in the string table under the same numbers.
enum ErrorCode : int {
    kErrUnknown = 21504,
    kErrNone = 21505,
    kErrEndToken = 21520,
    kErrMissingBrace = 21521,
    kErrMissingEquals = 21522,
    kErrMissingSemicolon = 21523,
    kErrMissingOpenParen = 21524,
    kErrMissingCloseParen = 21525,
    kErrMissingComma = 21526,
    kErrMissingOperand = 21527,
    kErrMissingAssignment = 21528,
    kErrStartToken = 21536,
    kErrInvalidComment = 21537,
    kErrMissingDataType = 21538,
    kErrMissingVariableName = 21539,
    kErrTooManyVariables = 21540,
    kErrTypeMismatch = 21541,
    kErrAlreadyDeclared = 21542,
    kErrUndeclared = 21543,
    kErrIllegalStatement = 21544,
    kErrCurrentPosition = 21552,
    kErrNoDeclarations = 21553,
    kErrNoStatements = 21554,
    kErrIllegalCharacter = 21555,
    kErrIllegalOperator = 21556,
    kErrInvalidConstant = 21557,
    kErrNameTooLong = 21558,
    kErrTooComplicated = 21559,
    kErrFileOpen = 21560,
    kErrFileWrite = 21561,
    kErrFileSeek = 21562,
    kErrFileRead = 21563,
    kErrFileNaming = 21564,
    kErrTooLarge = 21565,
    // Run time.
    kErrRuntime = 21568,
    kErrStackOverflow = 21569,
    kErrCodeOverflow = 21570,
    kErrStackUnderflow = 21571,
    kErrMissingLabel = 21572,
    kErrInvalidSymbol = 21573,
    kErrBadCode = 21574,
    kErrNoCode = 21575,
    kErrMath = 21576,
    kErrFloatingPoint = 21577,
};

// Limits of the compiled code.
inline constexpr int kMaxCodeWords = 16000;
inline constexpr int kMaxDepth = 100;
inline constexpr int kMaxSymbols = 32;
inline constexpr int kMaxNameLength = 12;
inline constexpr int kMaxConstantLength = 12;

// The undefined value every type shares.
inline constexpr double kUndefined = -1e308;

}  // namespace orva::plix
