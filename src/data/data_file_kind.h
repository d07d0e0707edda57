#pragma once
// How a data file is read and written, decided in one place for both programs: MFD when its
// content says so (or, for a file to be written, its name ends .MFD); delimited text otherwise,
// where a .CSV name means comma and double quote whatever the stored text format says.

#include <string>
#include <string_view>

#include "data/data_defaults.h"

namespace orva::data {

// The file name ends with `ext` (no dot), compared without case.
bool HasExtension(std::string_view path, std::string_view ext);
// .MFD, .CSV or .TXT.
bool IsDataFileName(std::string_view path);
bool IsCsvName(std::string_view path);

// `base` with comma and double quote when `path` is a .CSV file.
TextFormat TextFormatForName(std::string_view path, TextFormat base);
// Comma and double quote: what a .CSV file holds.
void UseCsvPunctuation(TextFormat& format);
bool HasCsvPunctuation(const TextFormat& format);

// An existing file: MFD by its content or name, else delimited text in TextFormatForName.
FileSpec DataFileToRead(const std::string& path, const TextFormat& base);
// A file to be written: MFD by its name, else delimited text in TextFormatForName.
FileSpec DataFileToWrite(const std::string& path, const TextFormat& base);

}  // namespace orva::data
