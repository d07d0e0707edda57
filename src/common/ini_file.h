#pragma once
// A sectioned key=value text file with the semantics of the old private profile files:
// section and key names compare without regard to ASCII letter case, values are text with the
// blanks around them dropped, the first of duplicate sections or keys wins. Everything the
// store does not understand (comments, blank lines, lines without "=") is kept and written
// back as it was, so a file edited by hand survives a rewrite. Bytes are kept as they are; the
// callers decide the character set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orva::common {

class IniFile {
public:
    // A file larger than this is refused rather than read.
    static constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;
    // A longer line is kept as it is but not read as a section or key.
    static constexpr std::size_t kMaxLineLength = 32 * 1024;

    enum class LoadResult { kOk, kMissing, kTooLarge, kError };

    // Replaces the content by the file's. A missing file gives an empty store (kMissing);
    // a file that is too large or cannot be read leaves the store empty and answers so.
    LoadResult Load(const std::string& path);
    // Replaces the content by the text (a UTF-8 byte-order mark at the start is skipped).
    void Parse(std::string_view text);
    // The file text, with the line end the parsed text used (CR LF for a new store).
    std::string Serialize() const;
    // Writes the file through a temporary file beside it; the old file stays until the new
    // one is complete.
    bool Save(const std::string& path) const;

    // The value, or nullopt when the section or key does not exist.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Sets a value, adding the key (and the section) when missing. Fails for names or values
    // that would not read back as written: empty names, line breaks, "=" in a key, "]" in a
    // section, names starting with ";" or "[".
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Answers whether something was removed.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    bool HasSection(std::string_view section) const;
    // Names as written in the file, in file order, without duplicates.
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    bool Empty() const { return sections_.empty() && preamble_.empty(); }

private:
    // One line as it stands in the file; a key line also knows where its key and value are.
    struct Line {
        std::string text;
        uint32_t keyPos = 0, keyLen = 0, valuePos = 0, valueLen = 0;
        bool IsKey() const { return keyLen != 0; }
        std::string_view Key() const { return std::string_view(text).substr(keyPos, keyLen); }
        std::string_view Value() const { return std::string_view(text).substr(valuePos, valueLen); }
        static Line KeyLine(std::string_view key, std::string_view value);
    };
    struct Section {
        std::string name;
        std::string header;  // the header line as read
        std::vector<Line> lines;
    };
    static std::string Fold(std::string_view name);
    void Reindex();
    Section* Find(std::string_view name);
    const Section* Find(std::string_view name) const;

    std::vector<Line> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;  // folded name -> first section of that name
    bool crlf_ = true;
    bool bom_ = false;
};

// ASCII case-insensitive equality, as names in these files are compared.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace orva::common
