/*
 * Stores typed values (numbers, flags, window placements, fonts, formats) as text under a section
 * and key of an INI file. One process-wide context, guarded by a single mutex, holds the selected
 * file and section and a parsed copy of one file, reused while the file on disk keeps its
 * identity. Typed reads go through Read and ReadIn to Load; typed writes become text first, then
 * pass through WriteV to Modify, which saves only a real change. A file must be selected first,
 * and a section too for the calls that name none: until then Read gives nullopt and writes return
 * false.
 */
#include "common/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "common/code_page.h"
#include "common/ini_file.h"
#include "resources/strings.h"

namespace orva::common {
namespace {

// Bytes of one value, the same limit both ways: WriteV refuses longer text and ReadIn cuts it.
constexpr size_t kMaxValue = 512;
constexpr int kFileNameId = 24576;  // "ORVA.INI"

// Who the file on disk is, to tell whether the parsed copy is still current.
struct Identity {
    // False stands for a missing file; the other members then keep their zeros, so two missing
    // files compare equal.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Identity& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A missing file is a known state and gets an Identity of its own; nullopt means the state could
// not be found out, for example when a folder on the way may not be searched.
std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Identity{};
        return std::nullopt;
    }
    return Identity{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// File times are coarse: a file changed again within the same tick keeps its time (and
// perhaps its size). Only a file left alone for a while can be trusted not to have changed
// when its identity is the same.
bool Settled(const Identity& id) {
    // A missing file has no times to doubt: its creation shows in `exists`.
    if (!id.exists) return true;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The later of the two times counts, since setting mtime back by hand still moves ctime
    // forward.
    const timespec& latest =
        (id.ctime.tv_sec > id.mtime.tv_sec ||
         (id.ctime.tv_sec == id.mtime.tv_sec && id.ctime.tv_nsec > id.mtime.tv_nsec))
            ? id.ctime
            : id.mtime;
    // Whole seconds are compared, so a difference of 2 means that more than one second has really
    // passed: a change at 100.9 counts as settled from 102.0 on.
    return now.tv_sec - latest.tv_sec >= 2;
}

// Everything here is read and changed with `mutex` held. The cached file need not be `file`:
// another one may have been selected since, or ReadSettingIn may have loaded the default file, so
// the cache remembers its own path.
struct Context {
    std::mutex mutex;
    std::string file;
    std::string section;
    bool defaultLocation = false;  // the folder is ours to create
    // The parsed copy of one file, reused while the file is unchanged.
    std::string cachedPath;
    Identity cachedIdentity;
    bool cacheValid = false;
    IniFile::LoadResult cachedResult = IniFile::LoadResult::kMissing;
    IniFile ini;
};

Context& Ctx() {
    // Built on first use, which the language makes thread-safe, so the context also works for
    // calls made while other static objects are being constructed.
    static Context c;
    return c;
}

// The content of the file, read again only when it changed on disk. Callers hold the lock.
IniFile::LoadResult Load(Context& c, const std::string& path) {
    // The identity is taken before the content is read. If the file changes in between, the old
    // identity is stored with the new content, and the next call sees a difference and reads
    // again; the other order could keep old content under a new identity.
    auto id = IdentityOf(path);
    if (!id) {
        c.cacheValid = false;
        // Dropped so that no content of an earlier file stays behind under a failed load.
        c.ini = IniFile();
        return IniFile::LoadResult::kError;
    }
    if (c.cacheValid && c.cachedPath == path && c.cachedIdentity == *id) return c.cachedResult;
    c.cachedResult = c.ini.Load(path);
    c.cachedPath = path;
    c.cachedIdentity = *id;
    // A file changed moments ago is used for this call but parsed again by the next one, until its
    // times are old enough to tell changes apart.
    c.cacheValid = Settled(*id);
    return c.cachedResult;
}

// A missing file counts as an empty one: reads find no keys, and the first write creates it.
bool Readable(IniFile::LoadResult r) {
    return r == IniFile::LoadResult::kOk || r == IniFile::LoadResult::kMissing;
}

// Tries XDG_CONFIG_HOME, then HOME, then the home folder of the user database. Only absolute paths
// are taken, so the result never depends on the working directory; empty when none of the three
// gives one.
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/orva";
    const char* home = std::getenv("HOME");
    std::string h = (home && home[0] == '/') ? home : "";
    if (h.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            h = pw->pw_dir;
    }
    return h.empty() ? std::string() : h + "/.config/orva";
}

// A variable that is set but empty counts as not set.
const char* EnvFile() {
    const char* env = std::getenv("ORVA_INI");
    return (env && *env) ? env : nullptr;
}

// Applies a change to the current file and saves it. Callers hold the lock.
template <typename Change>
bool Modify(Context& c, Change change) {
    // `change` gets a copy of the parsed file, sets `changed`, and returns false to give up. An
    // unchanged copy is a success without a save, so writing a value that is already there leaves
    // the file and its times alone.
    if (c.file.empty()) return false;
    IniFile::LoadResult r = Load(c, c.file);
    if (!Readable(r)) return false;  // never overwrite a file we could not read
    // Working on a copy keeps the cached content true to the disk when the change or the save
    // fails.
    IniFile updated = c.ini;
    bool changed = false;
    if (!change(updated, changed)) return false;
    if (!changed) return true;
    if (r == IniFile::LoadResult::kMissing && c.defaultLocation) {
        // An error here is not reported by itself: without the folder the save below fails and
        // returns false.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path(), ec);
    }
    if (!updated.Save(c.file)) {
        // After a failed save the state on the disk is uncertain, so the next Load must read it
        // again.
        c.cacheValid = false;
        return false;
    }
    c.ini = std::move(updated);
    c.cachedResult = IniFile::LoadResult::kOk;
    // The save gave the file a new identity. It was written just now, so it normally does not
    // count as settled yet, and the next Load parses it once more.
    auto id = IdentityOf(c.file);
    c.cacheValid = id && Settled(*id);
    if (id) c.cachedIdentity = *id;
    return true;
}

// Cuts UTF-8 text to at most `max` bytes without splitting a character.
void CutUtf8(std::string& s, size_t max) {
    if (s.size() <= max) return;
    // s[n] is the first byte to be dropped. If it continues a character, n moves back to that
    // character's first byte: with max 512 and a three-byte character starting at 511, n goes from
    // 512 to 511 and the whole character is left out. The size test above makes s[max] a valid
    // index.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

// nullopt means that no file or no section is chosen. An unreadable file, a missing file and a
// missing key all give an empty string, which the typed readers turn into their default.
std::optional<std::string> ReadIn(Context& c, const std::string& file, std::string_view section,
                                  std::string_view key) {
    if (file.empty() || section.empty()) return std::nullopt;
    if (!Readable(Load(c, file))) return std::string();
    auto v = c.ini.Get(section, key);
    if (!v) return std::string();
    std::string text = SanitizeUtf8(*v);
    CutUtf8(text, kMaxValue);
    return text;
}

// The value goes through "%s" and never as the format itself, so a percent sign in it stays plain
// text.
bool WriteText(const SettingsSection& section, std::string_view key, const std::string& value) {
    return section.Write(key, "%s", value.c_str());
}

// A plain number, or nullopt when the text is not one.
std::optional<double> ReadNumber(const SettingsSection& section, std::string_view key) {
    auto text = section.Read(key);
    if (!text || text->empty()) return std::nullopt;
    double v = 0;
    if (ParseValue(*text, kFmtFixed, v) != 0 || std::isnan(v)) return std::nullopt;
    return v;
}

// `v` must not be NaN, which would pass both comparisons and reach the conversion; ReadNumber
// filters it out.
template <typename T>
T ClampToInteger(double v, T min, T max) {
    // Compared as doubles first: a value beyond the type's range must not be converted.
    if (v >= static_cast<double>(max)) return max;
    if (v <= static_cast<double>(min)) return min;
    T r = static_cast<T>(v);  // truncates toward zero
    // Still needed after the tests on doubles: a long beyond 2^53 may be rounded when it becomes a
    // double, so a value just inside the rounded limit can lie just outside the real one.
    if (r > max) r = max;
    if (r < min) r = min;
    return r;
}

bool IsListSpace(char c) {
    return c == ' ' || c == '\t';
}

// Moves the cursor past the next comma (or to the end).
void SkipItem(std::string_view& cursor) {
    size_t comma = cursor.find(',');
    cursor.remove_prefix(comma == std::string_view::npos ? cursor.size() : comma + 1);
}

int ClampInt(long long v, int min, int max) {
    if (v > max) v = max;
    if (v < min) v = min;  // min wins when the range is empty
    return static_cast<int>(v);
}

// Counts UTF-8 characters by leaving out continuation bytes (binary 10xxxxxx): "é" takes two bytes
// and counts once.
size_t CountChars(std::string_view s) {
    size_t n = 0;
    for (char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// ORVA_INI names the whole path and goes before the configuration folder. Empty when there is
// neither a variable nor a home folder.
std::string DefaultSettingsFile() {
    if (const char* env = EnvFile()) return env;
    std::string folder = ConfigFolder();
    return folder.empty() ? std::string() : folder + "/" + res::String(kFileNameId);
}

// An empty name means the default file, a bare name a file in the configuration folder, and a name
// with a slash is taken as it stands. The selection changes only on success. The file need not
// exist, and nothing is read here.
bool SelectSettingsFile(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return false;
    std::string path;
    bool defaultLocation = false;
    // With ORVA_INI set, the default name in any letter case also leads to the variable's file;
    // "orva.ini" is then not looked up in the configuration folder.
    if (name.empty() || (EqualNoCase(name, res::String(kFileNameId)) && EnvFile())) {
        path = DefaultSettingsFile();
        // Modify creates a missing folder only for our own location, not for a path that the user
        // named.
        defaultLocation = !EnvFile();
    } else if (name.find('/') == std::string_view::npos) {
        std::string folder = ConfigFolder();
        if (!folder.empty()) path = folder + "/" + std::string(name);
        defaultLocation = true;
    } else {
        path = std::string(name);
    }
    if (path.empty()) return false;
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    c.file = std::move(path);
    c.defaultLocation = defaultLocation;
    return true;
}

// Only the name is stored; a section that is not in the file is accepted. On false the earlier
// selection stays.
bool SelectSettingsSection(std::string_view section) {
    if (section.empty() || section.find('\0') != std::string_view::npos) return false;
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    c.section = std::string(section);
    return true;
}

bool SelectSettingsFile(int stringId) {
    const char* name = res::String(stringId);
    return name && *name && SelectSettingsFile(std::string_view(name));
}

bool SelectSettingsSection(int stringId) {
    const char* name = res::String(stringId);
    return name && *name && SelectSettingsSection(std::string_view(name));
}

std::string CurrentSettingsFile() {
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return c.file;
}

std::string CurrentSettingsSection() {
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return c.section;
}

// A name with a NUL byte becomes empty, and an empty name makes Read give nullopt and the writes
// return false.
SettingsSection::SettingsSection(std::string name) : name_(std::move(name)) {
    if (name_.find('\0') != std::string::npos) name_.clear();
}

SettingsSection::SettingsSection(int stringId) {
    const char* name = res::String(stringId);
    if (name) name_ = name;
}

std::optional<std::string> SettingsSection::Read(std::string_view key) const {
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return ReadIn(c, c.file, name_, key);
}

// Works before any file is selected by falling back to the default one, without selecting it. The
// other reads give nothing in that state.
std::optional<std::string> ReadSettingIn(std::string_view section, std::string_view key) {
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    std::string file = c.file.empty() ? DefaultSettingsFile() : c.file;
    return ReadIn(c, file, section, key);
}

// Empty as well when no file is selected or the file cannot be read; the caller cannot tell these
// cases apart.
std::vector<std::string> SettingsSection::Keys() const {
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    if (c.file.empty() || name_.empty() || !Readable(Load(c, c.file))) return {};
    return c.ini.Keys(name_);
}

// Formats before taking the lock, then sets the key through Modify. Text of 1 to 512 bytes is
// accepted; an empty result is refused like a formatting error, so a key is emptied with Delete
// and not with an empty value.
bool SettingsSection::WriteV(std::string_view key, const char* format, va_list args) const {
    if (!format) return false;
    char buffer[kMaxValue + 2];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // A value cut to fit would be stored wrong; refuse it instead.
    if (n <= 0 || static_cast<size_t>(n) > kMaxValue) return false;
    std::string_view value(buffer, static_cast<size_t>(n));
    if (name_.empty()) return false;
    const std::string& section = name_;
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return Modify(c, [&](IniFile& ini, bool& changed) {
        auto old = ini.Get(section, key);
        if (!ini.Set(section, key, value)) return false;
        // Compared with what Get returns after Set rather than with `value`, so the test judges
        // the text as a later read will see it.
        changed = !old || *old != ini.Get(section, key);
        return true;
    });
}

bool SettingsSection::Write(std::string_view key, const char* format, ...) const {
    va_list args;
    va_start(args, format);
    bool ok = WriteV(key, format, args);
    va_end(args);
    return ok;
}

// A key that was not there is no failure: `changed` stays false and Modify returns true without
// saving.
bool SettingsSection::Delete(std::string_view key) const {
    if (name_.empty()) return false;
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return Modify(c, [&](IniFile& ini, bool& changed) {
        changed = ini.DeleteKey(name_, key);
        return true;
    });
}

bool DeleteSettingsSection(std::string_view section) {
    if (section.empty()) return false;
    Context& c = Ctx();
    std::lock_guard lock(c.mutex);
    return Modify(c, [&](IniFile& ini, bool& changed) {
        changed = ini.DeleteSection(section);
        return true;
    });
}

// Letter case is ignored but spaces are not trimmed. Other text, the empty string included, gives
// nullopt, so ReadBool falls back to its default.
std::optional<bool> ParseBool(std::string_view text) {
    for (const char* yes : {"YES", "TRUE", "ON", "1"})
        if (EqualNoCase(text, yes)) return true;
    for (const char* no : {"NO", "FALSE", "OFF", "0"})
        if (EqualNoCase(text, no)) return false;
    return std::nullopt;
}

bool SettingsSection::ReadBool(std::string_view key, bool def) const {
    auto text = Read(key);
    if (!text) return def;
    return ParseBool(*text).value_or(def);
}

bool SettingsSection::WriteBool(std::string_view key, bool flag) const {
    return Write(key, "%s", flag ? "YES" : "NO");
}

bool SettingsSection::WriteInt(std::string_view key, int value) const {
    return Write(key, "%d", value);
}

bool SettingsSection::WriteLong(std::string_view key, long value) const {
    return Write(key, "%ld", value);
}

bool SettingsSection::WriteReal(std::string_view key, double value, int decimals) const {
    std::string text;
    if (FormatNumber(value, text, 31, decimals, 1) != 0 || text.empty()) return false;
    return WriteText(*this, key, text);
}

// The fraction is cut off, so "7.9" reads as 7 and "-7.9" as -7, and the result is held within min
// and max. The default is returned as given, without that limit.
int SettingsSection::ReadInt(std::string_view key, int def, int min, int max) const {
    auto v = ReadNumber(*this, key);
    return v ? ClampToInteger<int>(*v, min, max) : def;
}

long SettingsSection::ReadLong(std::string_view key, long def, long min, long max) const {
    auto v = ReadNumber(*this, key);
    return v ? ClampToInteger<long>(*v, min, max) : def;
}

double SettingsSection::ReadReal(std::string_view key, double def, double min, double max) const {
    auto v = ReadNumber(*this, key);
    if (!v) return def;
    double r = *v;
    if (r > max) r = max;
    if (r < min) r = min;
    return r;
}

// Takes the next item off a comma-separated list. Text after the digits is skipped, so "12px,5"
// gives 12 and leaves "5". An item without digits, or an exhausted list, gives the default, which
// is limited to min and max too.
int NextListInt(std::string_view& cursor, int def, int min, int max) {
    size_t i = 0;
    while (i < cursor.size() && IsListSpace(cursor[i])) ++i;
    bool negative = false;
    if (i < cursor.size() && cursor[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    bool digits = false;
    while (i < cursor.size() && cursor[i] >= '0' && cursor[i] <= '9') {
        digits = true;
        // Digits stop counting once the value reaches 100000000000. That is far beyond an int, so
        // ClampInt still picks the right limit, and the long long cannot overflow.
        if (value < 100000000000LL) value = value * 10 + (cursor[i] - '0');  // saturates
        ++i;
    }
    cursor.remove_prefix(i);
    SkipItem(cursor);
    return ClampInt(digits ? (negative ? -value : value) : def, min, max);
}

// Leading blanks are dropped and trailing ones kept: " a b ,c" gives "a b " and leaves "c". An
// empty item and an exhausted list both give an empty string.
std::string NextListString(std::string_view& cursor) {
    size_t i = 0;
    while (i < cursor.size() && IsListSpace(cursor[i])) ++i;
    cursor.remove_prefix(i);
    size_t comma = cursor.find(',');
    std::string item(cursor.substr(0, comma));
    SkipItem(cursor);
    return item;
}

// Returns the index in `names`, so their order is part of the contract with the caller. An unknown
// or empty item gives `def` unchanged.
int NextListKeyword(std::string_view& cursor, int def, const std::vector<std::string_view>& names) {
    std::string item = NextListString(cursor);
    while (!item.empty() && IsListSpace(item.back())) item.pop_back();
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualNoCase(item, names[i])) return static_cast<int>(i);
    return def;
}

std::string FormatWindowPlacement(const WindowPlacement& p) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d", p.showCommand, p.normal.left,
                  p.normal.top, p.normal.right, p.normal.bottom);
    return buffer;
}

// Reads "show,left,top,right,bottom", taking missing items from `current`, and fits the window
// onto the screen. For "1,1500,200,2300,800" on a 1280 by 1024 screen, a sizable window has the
// stored size 800 by 600; its left edge is clamped to 1279 and then moved to 480, which gives
// 480,200,1280,800.
std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text,
                                                    const WindowPlacement& current, int callerShow,
                                                    int screenWidth, int screenHeight,
                                                    bool sizable) {
    if (text.empty() || screenWidth <= 0 || screenHeight <= 0) return std::nullopt;
    // Keeps the stored corners small enough that their differences fit an int.
    constexpr int kFar = 1 << 24;
    std::string_view c = text;
    WindowPlacement p;
    p.showCommand = NextListInt(c, current.showCommand, 0, 9);
    // The stored rectangle as written, for its size.
    std::string_view raw = c;
    // The rectangle is read twice from the same place in the text: through `raw` nearly as
    // written, for the size, and through `c` clamped to the screen, for the position.
    Rect stored;
    stored.left = NextListInt(raw, current.normal.left, -kFar, kFar);
    stored.top = NextListInt(raw, current.normal.top, -kFar, kFar);
    stored.right = NextListInt(raw, current.normal.right, -kFar, kFar);
    stored.bottom = NextListInt(raw, current.normal.bottom, -kFar, kFar);
    Rect& r = p.normal;
    r.left = NextListInt(c, current.normal.left, 0, screenWidth - 1);
    r.top = NextListInt(c, current.normal.top, 0, screenHeight - 1);
    // With the left edge on the last column the range is empty and its minimum wins, so right is
    // at least left + 1 and the width never drops to zero. The same holds for the bottom.
    r.right = NextListInt(c, current.normal.right, r.left + 1, screenWidth - 1);
    r.bottom = NextListInt(c, current.normal.bottom, r.top + 1, screenHeight - 1);
    // Any caller value but 1 and 5 overrides the stored show command.
    if (callerShow != 1 && callerShow != 5) p.showCommand = callerShow;

    // A window saved on a larger screen keeps its size as far as the screen allows rather than
    // shrinking to the sliver left between its clamped corner and the screen's edge.
    long long width, height;
    if (sizable) {
        // A stored rectangle with its edges reversed or equal has no usable size, so the clamped
        // one supplies it.
        width = stored.right > stored.left ? stored.right - stored.left : r.right - r.left;
        height = stored.bottom > stored.top ? stored.bottom - stored.top : r.bottom - r.top;
        width = std::min<long long>(width, screenWidth);
        height = std::min<long long>(height, screenHeight);
    } else {
        // A window of fixed size takes only its position from the text. The subtraction is done in
        // long long because the caller's edges are not limited.
        width = static_cast<long long>(current.normal.right) - current.normal.left;
        height = static_cast<long long>(current.normal.bottom) - current.normal.top;
        width = std::clamp<long long>(width, 1, kFar);
        height = std::clamp<long long>(height, 1, kFar);
    }
    long long left = r.left, top = r.top;
    if (left + width > screenWidth) left = screenWidth - width;
    if (top + height > screenHeight) top = screenHeight - height;
    // Reached only by a fixed window larger than the screen: its left or top edge stays at 0 and
    // the opposite edge hangs over.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    r.left = static_cast<int>(left);
    r.top = static_cast<int>(top);
    r.right = static_cast<int>(left + width);
    r.bottom = static_cast<int>(top + height);
    return p;
}

bool SettingsSection::WritePlacement(std::string_view key, const WindowPlacement& p) const {
    return WriteText(*this, key, FormatWindowPlacement(p));
}

std::optional<WindowPlacement> SettingsSection::ReadPlacement(std::string_view key,
                                                              const WindowPlacement& current,
                                                              int callerShow, int screenWidth,
                                                              int screenHeight, bool sizable) const {
    auto text = Read(key);
    if (!text) return std::nullopt;
    return ParseWindowPlacement(*text, current, callerShow, screenWidth, screenHeight, sizable);
}

// Adds the fields without sign, so an overflow wraps, and returns the low 16 bits as a signed
// number: a sum of 40000 becomes -25536. The face name enters only by its length in characters.
// Stored checksums depend on this sum, so changing it makes saved fonts unreadable.
int FontChecksum(const FontSpec& f) {
    unsigned sum = static_cast<unsigned>(f.height) + static_cast<unsigned>(f.width) +
                   static_cast<unsigned>(f.escapement) + static_cast<unsigned>(f.orientation) +
                   static_cast<unsigned>(f.weight) + static_cast<unsigned>(f.italic) +
                   static_cast<unsigned>(f.underline) + static_cast<unsigned>(f.strikeOut) +
                   static_cast<unsigned>(f.charSet) + static_cast<unsigned>(f.outPrecision) +
                   static_cast<unsigned>(f.clipPrecision) + static_cast<unsigned>(f.quality) +
                   static_cast<unsigned>(f.pitchAndFamily) +
                   static_cast<unsigned>(CountChars(f.faceName));
    return static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
}

// The order must match ParseFontSpec. The face name comes last because it may contain commas, and
// is appended outside the buffer, which then needs room only for the 13 numbers.
std::string FormatFontSpec(const FontSpec& f) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", FontChecksum(f),
                  f.height, f.width, f.escapement, f.weight, f.italic, f.underline, f.strikeOut,
                  f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily);
    return buffer + f.faceName;
}

// Returns a font only when the checksum of the fields as read equals the stored one. A field that
// had to be clamped or was missing changes the sum, so damaged text is normally rejected rather
// than half used.
std::optional<FontSpec> ParseFontSpec(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view c = text;
    FontSpec f;
    int checksum = NextListInt(c, -1, -32768, 32767);
    f.height = NextListInt(c, 0, -16384, 16384);
    f.width = NextListInt(c, 0, 0, 16384);
    f.escapement = NextListInt(c, 0, 0, 3600);
    f.orientation = 0;
    f.weight = NextListInt(c, 0, 0, 900);
    for (int* byte : {&f.italic, &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision,
                      &f.clipPrecision, &f.quality, &f.pitchAndFamily})
        *byte = NextListInt(c, 0, 0, 255);
    // The face name is the rest: a name with a comma in it still reads back whole.
    while (!c.empty() && IsListSpace(c.front())) c.remove_prefix(1);
    // The limit is in characters, not bytes: 31 Cyrillic letters take 62 bytes and still pass.
    if (CountChars(c) < 32) f.faceName = std::string(c);
    if (FontChecksum(f) != checksum) return std::nullopt;
    return f;
}

bool SettingsSection::WriteFont(std::string_view key, const FontSpec& f) const {
    return WriteText(*this, key, FormatFontSpec(f));
}

std::optional<FontSpec> SettingsSection::ReadFont(std::string_view key) const {
    auto text = Read(key);
    if (!text) return std::nullopt;
    return ParseFontSpec(*text);
}

// A missing or empty value leaves `f` as the caller set it. Once there is text, missing items get
// the fixed defaults here and not the caller's values: "0" gives style 0, hemisphere 2 and
// precision 1.
void SettingsSection::ReadFormat(std::string_view key, LatLonFormat& f) const {
    auto text = Read(key);
    if (!text || text->empty()) return;
    std::string_view c = *text;
    f.style = NextListInt(c, 1, 0, 1);
    f.hemisphere = NextListInt(c, 2, 0, 3);
    // Only indexes 0..3 name a number of decimals.
    f.precision = NextListInt(c, 1, 0, 3);
}

bool SettingsSection::WriteFormat(std::string_view key, const LatLonFormat& f) const {
    return Write(key, "%d,%d,%d", f.style, f.hemisphere, f.precision);
}

// The same rule as above: no text keeps `f`, while "5" alone gives notation 5 and 2 decimals.
void SettingsSection::ReadFormat(std::string_view key, NumberFormat& f) const {
    auto text = Read(key);
    if (!text || text->empty()) return;
    std::string_view c = *text;
    f.notation = NextListInt(c, 1, 1, 2047);
    f.decimals = NextListInt(c, 2, 0, 6);
}

bool SettingsSection::WriteFormat(std::string_view key, const NumberFormat& f) const {
    return Write(key, "%d,%d", f.notation, f.decimals);
}

// The width may have a fraction, so it is taken as text and parsed as a number: "2,80" gives
// alignment 2 and width 64, and "2" alone gives width 12.
void SettingsSection::ReadFormat(std::string_view key, ColumnFormat& f) const {
    auto text = Read(key);
    if (!text || text->empty()) return;
    std::string_view c = *text;
    f.alignment = NextListInt(c, 3, 1, 3);
    std::string width = NextListString(c);
    while (!width.empty() && IsListSpace(width.back())) width.pop_back();
    double w = 0;
    if (width.empty() || ParseValue(width, kFmtFixed, w) != 0 || std::isnan(w)) {
        f.width = 12.0;
    } else {
        f.width = std::clamp(w, 0.0, 64.0);
    }
}

bool SettingsSection::WriteFormat(std::string_view key, const ColumnFormat& f) const {
    std::string width;
    // The width is formatted before anything is stored, so a number that cannot be written leaves
    // the old setting in place.
    if (FormatNumber(f.width, width, 12, 2, 1) != 0 || width.empty()) return false;
    return Write(key, "%d,%s", f.alignment, width.c_str());
}

// The calls without a section name go to the current section.
namespace {
// Copies the section name under the lock and releases it before the caller's method locks again;
// the mutex is not recursive, so holding it across both would deadlock. A section selected by
// another thread meanwhile does not affect the call already begun.
SettingsSection Current() { return SettingsSection(CurrentSettingsSection()); }
}  // namespace

std::optional<std::string> ReadSetting(std::string_view key) { return Current().Read(key); }
bool WriteSettingV(std::string_view key, const char* format, va_list args) {
    return Current().WriteV(key, format, args);
}
bool WriteSetting(std::string_view key, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Goes to WriteV because variable arguments can be passed on only as a va_list.
    bool ok = Current().WriteV(key, format, args);
    va_end(args);
    return ok;
}
bool DeleteSetting(std::string_view key) { return Current().Delete(key); }
std::vector<std::string> SettingKeys() { return Current().Keys(); }
bool ReadBoolSetting(std::string_view key, bool def) { return Current().ReadBool(key, def); }
bool WriteBoolSetting(std::string_view key, bool flag) { return Current().WriteBool(key, flag); }
bool WriteIntSetting(std::string_view key, int value) { return Current().WriteInt(key, value); }
bool WriteLongSetting(std::string_view key, long value) { return Current().WriteLong(key, value); }
bool WriteRealSetting(std::string_view key, double value, int decimals) {
    return Current().WriteReal(key, value, decimals);
}
int ReadIntSetting(std::string_view key, int def, int min, int max) {
    return Current().ReadInt(key, def, min, max);
}
long ReadLongSetting(std::string_view key, long def, long min, long max) {
    return Current().ReadLong(key, def, min, max);
}
double ReadRealSetting(std::string_view key, double def, double min, double max) {
    return Current().ReadReal(key, def, min, max);
}
bool WriteWindowPlacement(std::string_view key, const WindowPlacement& p) {
    return Current().WritePlacement(key, p);
}
std::optional<WindowPlacement> ReadWindowPlacement(std::string_view key,
                                                   const WindowPlacement& current, int callerShow,
                                                   int screenWidth, int screenHeight,
                                                   bool sizable) {
    return Current().ReadPlacement(key, current, callerShow, screenWidth, screenHeight, sizable);
}
bool WriteFontSetting(std::string_view key, const FontSpec& f) {
    return Current().WriteFont(key, f);
}
std::optional<FontSpec> ReadFontSetting(std::string_view key) { return Current().ReadFont(key); }
void ReadLatLonFormat(std::string_view key, LatLonFormat& f) { Current().ReadFormat(key, f); }
bool WriteLatLonFormat(std::string_view key, const LatLonFormat& f) {
    return Current().WriteFormat(key, f);
}
void ReadNumberFormat(std::string_view key, NumberFormat& f) { Current().ReadFormat(key, f); }
bool WriteNumberFormat(std::string_view key, const NumberFormat& f) {
    return Current().WriteFormat(key, f);
}
void ReadColumnFormat(std::string_view key, ColumnFormat& f) { Current().ReadFormat(key, f); }
bool WriteColumnFormat(std::string_view key, const ColumnFormat& f) {
    return Current().WriteFormat(key, f);
}

}  // namespace orva::common
