#include "data/data_file_kind.h"

#include "common/buffered_file.h"
#include "data/field_list.h"
#include "data/mfd_store.h"

namespace orva::data {

namespace {

constexpr int kComma = 44;
constexpr int kDoubleQuote = 34;

}  // namespace

bool HasExtension(std::string_view path, std::string_view ext) {
    return SameName(common::FindExtension(path), ext);
}

bool IsDataFileName(std::string_view path) {
    return HasExtension(path, "mfd") || HasExtension(path, "csv") || HasExtension(path, "txt");
}

bool IsCsvName(std::string_view path) {
    return HasExtension(path, "csv");
}

void UseCsvPunctuation(TextFormat& format) {
    format.delimiter = kComma;
    format.qualifier = kDoubleQuote;
}

bool HasCsvPunctuation(const TextFormat& format) {
    return format.delimiter == kComma && format.qualifier == kDoubleQuote;
}

TextFormat TextFormatForName(std::string_view path, TextFormat base) {
    if (IsCsvName(path)) UseCsvPunctuation(base);
    return base;
}

FileSpec DataFileToRead(const std::string& path, const TextFormat& base) {
    if (IsMfdFile(path) || HasExtension(path, "mfd")) return {path, kMfdFile, {}};
    return {path, kTextFile, TextFormatForName(path, base)};
}

FileSpec DataFileToWrite(const std::string& path, const TextFormat& base) {
    if (HasExtension(path, "mfd")) return {path, kMfdFile, {}};
    return {path, kTextFile, TextFormatForName(path, base)};
}

}  // namespace orva::data
