#pragma once
// The texts of compile and run-time errors, and the run-time messages that name the record.

#include <cstdint>
#include <string>

namespace orva::plix {

// Conditions a math routine reports.
enum MathCondition : int {
    kDomain = 1,
    kSingularity = 2,
    kOverflowCondition = 3,
    kUnderflowCondition = 4,
    kTotalLoss = 5,
    kPartialLoss = 6,
};

// Floating-point exception codes.
enum FpeCode : int {
    kFpeInvalid = 129,
    kFpeDenormal = 130,
    kFpeDivideByZero = 131,
    kFpeOverflow = 132,
    kFpeUnderflow = 133,
    kFpeInexact = 134,
    kFpeUnemulated = 135,
    kFpeSqrtNegative = 136,
    kFpeStackOverflow = 138,
    kFpeStackUnderflow = 139,
    kFpeExplicit = 140,
};

// The text of a compile or run-time error code ("Unknown error!" for a code without one).
std::string ErrorText(int code);
// "Record <n>:  <text of code>" with the record counted from 1.
std::string RecordMessage(int32_t record, int code);
// "Record <n>:  <routine>() <condition> error".
std::string MathErrorMessage(int32_t record, const char* routine, int condition);
// "Record <n>:  <exception name>", or "Unknown FPE code = <code>\n" for an unknown code.
std::string FpeMessage(int32_t record, int fpeCode);

}  // namespace orva::plix
