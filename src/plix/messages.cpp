/*
 * Builds message texts from forms and names held in the string table. An error code is itself a
 * string id, while a condition or exception code is added to a base id. The record number is
 * printed as given, so the caller passes it already counted from 1.
 */
#include "plix/messages.h"

#include <cstdio>

#include "plix/plix_codes.h"
#include "resources/strings.h"

namespace orva::plix {
namespace {

// String ids of the message forms, the condition names and the exception names.
constexpr int kRecordPrefixId = 21584;      // "Record %ld:  "
constexpr int kMathFormId = 21585;          // "%s() %s error"
constexpr int kUnknownConditionId = 21586;  // "Unknown (%d)"
constexpr int kUnknownFpeId = 21587;        // "Unknown FPE code = %d\n"
constexpr int kConditionBaseId = 21588;     // + condition (1..6)
constexpr int kFpeBaseId = 21600;           // + code - 128 (1..12)

std::string Printf(const char* form, auto... args) {
    // A longer result is cut: of 300 characters the first 255 come back, since the last byte holds
    // the terminator.
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, form, args...);
    if (n < 0) return {};
    return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                      : sizeof buffer - 1);
}

std::string Prefix(int32_t record) {
    return Printf(res::String(kRecordPrefixId), static_cast<long>(record));
}

}  // namespace

std::string ErrorText(int code) {
    const char* text = res::String(code);
    return *text ? text : res::String(kErrUnknown);
}

std::string RecordMessage(int32_t record, int code) {
    return Prefix(record) + ErrorText(code);
}

std::string MathErrorMessage(int32_t record, const char* routine, int condition) {
    std::string name = condition >= kDomain && condition <= kPartialLoss
                           ? res::String(kConditionBaseId + condition)
                           : Printf(res::String(kUnknownConditionId), condition);
    return Prefix(record) + Printf(res::String(kMathFormId), routine, name.c_str());
}

// Code 131 picks string 21603. A code outside 129 to 140, or one whose string is empty, takes the
// fallback form, which carries no record prefix.
std::string FpeMessage(int32_t record, int fpeCode) {
    const char* name =
        fpeCode > 128 && fpeCode <= 140 ? res::String(kFpeBaseId + fpeCode - 128) : "";
    if (*name == '\0') return Printf(res::String(kUnknownFpeId), fpeCode);
    return Prefix(record) + name;
}

}  // namespace orva::plix
