/*
 * Keeps the text as a list of lines, with those before the first header held apart from those
 * under each section, so that a rewrite can reproduce what it did not understand. Load reads a
 * bounded file and hands it to Parse, which splits it and marks where keys and values lie;
 * Serialize joins the lines again and Save writes the result. Lookups go from a case-folded name
 * through index_ to a position in sections_, then scan that section's lines. Positions in index_
 * must therefore match sections_ after each change to it.
 */
#include "common/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "common/safe_save.h"

namespace orva::common {
namespace {

// Works on ASCII letters alone, so the locale has no influence and bytes of multi-byte characters
// pass unchanged: 'A' (65) becomes 'a' (97).
inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Line breaks are left out on purpose: Set trims before it looks for them, so a break at the end
// of a value is refused instead of silently dropped.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The result is a view into the caller's memory, not a copy. Parse depends on this when it
// subtracts pointers to find offsets. Text made only of blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Builds the text and its offsets together so they cannot disagree: "Port" and "80" give "Port=80"
// with keyLen 4, valuePos 5 and valueLen 2, while keyPos keeps its default 0. The key must not be
// empty, since keyLen 0 marks a line that is not a key.
IniFile::Line IniFile::Line::KeyLine(std::string_view key, std::string_view value) {
    Line l;
    l.text.reserve(key.size() + 1 + value.size());
    l.text.append(key).append(1, '=').append(value);
    l.keyLen = static_cast<uint32_t>(key.size());
    l.valuePos = l.keyLen + 1;
    l.valueLen = static_cast<uint32_t>(value.size());
    return l;
}

IniFile::LoadResult IniFile::Load(const std::string& path) {
    preamble_.clear();
    sections_.clear();
    index_.clear();
    crlf_ = true;
    bom_ = false;
    // Non-blocking so that a FIFO put in the file's place cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kError;
    struct stat st {};
    // Checking the opened descriptor, not the path, means the answer concerns the very file that
    // is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LoadResult::kError;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        return LoadResult::kTooLarge;
    }
    // Read up to one byte past the limit whatever the size said: the file may be growing.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t done = 0;
    for (;;) {
        // The buffer starts one byte larger than the reported size, so an unchanged 100-byte file
        // leaves room for the read that returns 0. If the file grew, the buffer doubles up to the
        // limit plus one byte; filling that proves the file is too large.
        if (done == text.size()) {
            if (text.size() > kMaxFileSize) break;
            text.resize(std::min(text.size() * 2, kMaxFileSize + 1));
        }
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return LoadResult::kError;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done > kMaxFileSize) return LoadResult::kTooLarge;
    text.resize(done);
    Parse(text);
    return LoadResult::kOk;
}

void IniFile::Parse(std::string_view text) {
    preamble_.clear();
    sections_.clear();
    index_.clear();
    crlf_ = true;
    bom_ = false;
    // The mark is removed before splitting, otherwise a header on the first line would not start
    // with '['. Serialize puts it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = true;
        text.remove_prefix(3);
    }
    bool sawEnd = false;
    Section* current = nullptr;
    bool currentIsFirst = true;  // later duplicates of a section are kept but never read
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        std::string_view raw = text.substr(pos, end - pos);
        if (end < text.size()) {
            bool cr = text[end] == '\r';
            bool crlf = cr && end + 1 < text.size() && text[end + 1] == '\n';
            // The first line end decides for the whole text. A lone CR also ends a line but leaves
            // crlf_ false, so LF is written.
            if (!sawEnd) {
                crlf_ = crlf;
                sawEnd = true;
            }
            pos = end + (crlf ? 2 : 1);
        } else {
            pos = end;
        }

        Line line;
        line.text = std::string(raw);
        std::string_view t = Trim(raw);
        if (raw.size() <= kMaxLineLength && !t.empty() && t[0] == '[') {
            std::string_view name = t.substr(1);
            size_t close = name.find(']');
            // Text after the bracket is not part of the name, and a missing bracket is tolerated:
            // "[Main] ; x" gives "Main" and "[Main" gives the same. The raw line is stored as the
            // header either way.
            if (close != std::string_view::npos) name = name.substr(0, close);
            name = Trim(name);
            // try_emplace leaves an existing entry alone, so the first section of a name stays the
            // one found. The size is taken before push_back and is thus the new section's
            // position.
            currentIsFirst = index_.try_emplace(Fold(name), sections_.size()).second;
            sections_.push_back(Section{std::string(name), std::string(raw), {}});
            // push_back may move the sections, so the pointer is taken afresh after each one.
            current = &sections_.back();
            continue;
        }
        if (raw.size() <= kMaxLineLength && !t.empty() && t[0] != ';' && current &&
            currentIsFirst) {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos) {
                std::string_view key = Trim(t.substr(0, eq));
                if (!key.empty()) {
                    std::string_view value = Trim(t.substr(eq + 1));
                    // Offsets count from the untrimmed line, which is what is stored. For "  Name
                    // = a b " they are keyPos 2, keyLen 4, valuePos 9 and valueLen 3.
                    line.keyPos = static_cast<uint32_t>(key.data() - raw.data());
                    line.keyLen = static_cast<uint32_t>(key.size());
                    line.valuePos = static_cast<uint32_t>(value.data() - raw.data());
                    line.valueLen = static_cast<uint32_t>(value.size());
                }
            }
        }
        (current ? current->lines : preamble_).push_back(std::move(line));
    }
}

std::string IniFile::Serialize() const {
    const char* nl = crlf_ ? "\r\n" : "\n";
    std::string out;
    if (bom_) out += "\xEF\xBB\xBF";
    auto put = [&](const Line& l) {
        out += l.text;
        out += nl;
    };
    for (const Line& l : preamble_) put(l);
    for (const Section& s : sections_) {
        // A parsed header holds at least '[', so an empty one means Set added the section and the
        // header is built from its name.
        if (!s.header.empty()) {
            out += s.header;
        } else {
            out += '[';
            out += s.name;
            out += ']';
        }
        out += nl;
        for (const Line& l : s.lines) put(l);
    }
    return out;
}

bool IniFile::Save(const std::string& path) const {
    // Saving over a symbolic link updates the file it points to rather than replacing the link.
    std::string target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto real = std::filesystem::canonical(path, ec);
        if (ec) return false;
        target = real.string();
    }
    auto save = SafeSave::Begin(target, "DS");
    if (!save) return false;
    std::string text = Serialize();
    if (save->File().Write(text.data(), static_cast<int64_t>(text.size())) !=
        static_cast<int64_t>(text.size())) {
        save->Abandon();
        return false;
    }
    return save->Commit();
}

std::string IniFile::Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = LowerAscii(c);
    return folded;
}

// emplacing in file order keeps the first of several equal names.
void IniFile::Reindex() {
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) index_.try_emplace(Fold(sections_[i].name), i);
}

// The pointer is good only until sections_ is next changed. The name is folded but not trimmed
// here.
IniFile::Section* IniFile::Find(std::string_view name) {
    auto it = index_.find(Fold(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::Find(std::string_view name) const {
    auto it = index_.find(Fold(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

// An existing key with an empty value gives an empty string, which differs from nullopt.
std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    for (const Line& l : s->lines)
        if (l.IsKey() && EqualNoCase(l.Key(), key)) return std::string(l.Value());
    return std::nullopt;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    value = Trim(value);
    if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key[0] == ';' || key[0] == '[' ||
        section.size() > kMaxLineLength || key.size() + value.size() + 1 > kMaxLineLength)
        return false;
    Section* s = Find(section);
    if (!s) {
        // A blank line between sections, as the files usually look.
        std::vector<Line>& last = sections_.empty() ? preamble_ : sections_.back().lines;
        if (!last.empty() && !Trim(last.back().text).empty())
            last.push_back(Line{});
        else if (last.empty() && !sections_.empty())
            last.push_back(Line{});
        index_.emplace(Fold(section), sections_.size());
        sections_.push_back(Section{std::string(section), {}, {}});
        s = &sections_.back();
    }
    // Ends up just after the last key line, so trailing blanks and comments stay below a new key.
    // With "a=1", "b=2" and a blank line it becomes 2.
    size_t insertAt = 0;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        Line& l = s->lines[i];
        if (!l.IsKey()) continue;
        if (EqualNoCase(l.Key(), key)) {
            // An equal value leaves the line untouched, with its spacing; a changed one is rebuilt
            // without blanks around "=".
            if (l.Value() != value) l = Line::KeyLine(l.Key(), value);  // the file's spelling stays
            return true;
        }
        insertAt = i + 1;
    }
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                    Line::KeyLine(key, value));
    return true;
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = Find(Trim(section));
    if (!s) return false;
    key = Trim(key);
    size_t before = s->lines.size();
    // Every copy goes, so that a duplicate further down cannot come back to life.
    std::erase_if(s->lines, [&](const Line& l) { return l.IsKey() && EqualNoCase(l.Key(), key); });
    return s->lines.size() != before;
}

bool IniFile::DeleteSection(std::string_view section) {
    section = Trim(section);
    size_t before = sections_.size();
    // Later copies must go too: Parse did not mark their keys, so one left behind would be found
    // as a section without any.
    std::erase_if(sections_, [&](const Section& s) { return EqualNoCase(s.name, section); });
    if (sections_.size() == before) return false;
    // Removal shifts the sections behind it, which makes the stored positions stale.
    Reindex();
    return true;
}

bool IniFile::HasSection(std::string_view section) const {
    return Find(section) != nullptr;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < sections_.size(); ++i) {
        auto it = index_.find(Fold(sections_[i].name));
        // Only the section that the index points to is listed, which drops later duplicates.
        if (it != index_.end() && it->second == i) names.push_back(sections_[i].name);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const Section* s = Find(section);
    if (!s) return keys;
    std::unordered_set<std::string> seen;
    for (const Line& l : s->lines)
        if (l.IsKey() && seen.insert(Fold(l.Key())).second) keys.emplace_back(l.Key());
    return keys;
}

}  // namespace orva::common
