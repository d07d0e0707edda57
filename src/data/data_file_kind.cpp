#include "data/data_file_kind.h"

#include <cstring>

#include "common/buffered_file.h"
#include "data/field_list.h"
#include "data/mfd_store.h"

namespace orva::data {

namespace {

constexpr int kComma = 44;
constexpr int kDoubleQuote = 34;

// The first bytes of the map files the program reads: an O3M header's size (28) and one of its
// two versions, the IMG signature, a bitmap's "BM" with its reserved words zero.
bool StartsLikeO3m(std::string_view h) {
    if (h.size() < 8) return false;
    static constexpr char kSize[4] = {28, 0, 0, 0};
    static constexpr char kCurrent[4] = {0x14, 0x0C, 0, 0};
    static constexpr char kOld[4] = {0x0F, 0x0C, 0, 0};
    return std::memcmp(h.data(), kSize, 4) == 0 &&
           (std::memcmp(h.data() + 4, kCurrent, 4) == 0 || std::memcmp(h.data() + 4, kOld, 4) == 0);
}

bool StartsLikeImg(std::string_view h) {
    static constexpr unsigned char kSignature[9] = {0x43, 0x58, 0x20, 0x70, 0x00, 0x84, 0x00, 0x02, 0xBC};
    return h.size() >= sizeof kSignature && std::memcmp(h.data(), kSignature, sizeof kSignature) == 0;
}

bool StartsLikeBmp(std::string_view h) {
    if (h.size() < 18 || h[0] != 'B' || h[1] != 'M') return false;
    for (size_t i = 6; i < 10; ++i)
        if (h[i] != 0) return false;
    // The size of the header that follows: one of the bitmap headers' sizes.
    const uint32_t info = uint32_t(uint8_t(h[14])) | uint32_t(uint8_t(h[15])) << 8 |
                          uint32_t(uint8_t(h[16])) << 16 | uint32_t(uint8_t(h[17])) << 24;
    return info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124;
}

// The first bytes of the file, at most kFileKindSample; empty when it cannot be read.
std::string Head(const std::string& path) {
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead, 512);
    if (!file) return {};
    std::string head(kFileKindSample, '\0');
    const int64_t n = file->Read(head.data(), static_cast<int64_t>(head.size()));
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return head;
}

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

bool HasMapName(std::string_view path) {
    return HasExtension(path, "o3m") || HasExtension(path, "img") || HasExtension(path, "bmp") ||
           HasExtension(path, "dib");
}

bool StartsLikeMap(std::string_view head) {
    return StartsLikeO3m(head) || StartsLikeImg(head) || StartsLikeBmp(head);
}

bool LooksLikeMapFile(const std::string& path) {
    return HasMapName(path) || StartsLikeMap(Head(path).substr(0, 64));
}

std::string WhyNotText(std::string_view head) {
    if (const void* nul = std::memchr(head.data(), 0, head.size())) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - head.data());
        return "byte " + std::to_string(at + 1) + " is a NUL byte";
    }
    // Tab, line feed, vertical tab, form feed, carriage return and the old end-of-file mark
    // (26) and escape (27) turn up in text; other control characters hardly ever.
    size_t control = 0;
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 && !(b >= 9 && b <= 13) && b != 26 && b != 27) ++control;
    }
    if (control > 0 && control * 20 > head.size())
        return std::to_string(control) + " of its first " + std::to_string(head.size()) +
               " bytes are control characters";
    return {};
}

std::string WhyNotDelimitedText(const std::string& path) {
    if (HasMapName(path)) return "its name says it is a map";
    const std::string head = Head(path);
    if (StartsLikeMap(head)) return "its first bytes are those of a map file";
    const std::string why = WhyNotText(head);
    return why.empty() ? why : "it is not text (" + why + ")";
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
