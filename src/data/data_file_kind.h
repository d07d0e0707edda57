#pragma once
// How a data file is read and written, decided in one place for both programs: MFD when its
// content says so (or, for a file to be written, its name ends .MFD); delimited text otherwise,
// where a .CSV name means comma and double quote whatever the stored text format says. A file
// whose name or first bytes say it is a map, or whose bytes are no text, is never read as
// delimited text: it would become a table of garbage.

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

// The file's name (.O3M, .IMG, .BMP, .DIB) or first bytes (an O3M header, the IMG signature, a
// bitmap's file header) say it is a map.
bool HasMapName(std::string_view path);
bool StartsLikeMap(std::string_view head);
bool LooksLikeMapFile(const std::string& path);
// Why bytes from the start of a file are no text, or empty when they may be: a NUL byte, or
// more control characters than any text holds.
std::string WhyNotText(std::string_view head);
// How many bytes from the start of a file the text and map rules look at.
constexpr size_t kFileKindSample = 64 * 1024;
// Why the file cannot be read as a table of delimited text ("its name says it is a map", "it is
// not text (byte 9 is a NUL byte)"), or empty when it can. MFD files are not asked about here.
std::string WhyNotDelimitedText(const std::string& path);

// An existing file: MFD by its content or name, else delimited text in TextFormatForName.
FileSpec DataFileToRead(const std::string& path, const TextFormat& base);
// A file to be written: MFD by its name, else delimited text in TextFormatForName.
FileSpec DataFileToWrite(const std::string& path, const TextFormat& base);

}  // namespace orva::data
