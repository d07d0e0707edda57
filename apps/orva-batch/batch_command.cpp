/*
 * Collects commands into one sorted table as static registrars run, and supplies what the commands
 * share: splitting words into positionals and options, reading numbers, locking a target and
 * reporting. Args and the number parsers print nothing: a failed parse comes back as nullopt, and
 * the caller turns it into a message and an exit code through Usage or Fail. Those two and Warn
 * write to standard error, which leaves standard output to a command's data.
 */
#include "batch_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/safe_save.h"
#include "common/temp_cleanup.h"
#include "common/terminal_text.h"
#include "interrupt_progress.h"

namespace orva::batch {

namespace {
std::vector<BatchCommand>& Table() {
    // Built on the first call, so a registrar in another source file can add to it whatever order
    // the static objects are initialised in.
    static std::vector<BatchCommand> table;
    return table;
}
// Messages carry names and values from files: their control characters are shown escaped.
void PrintMessage(std::string_view lead, std::string_view what) {
    // Only the second part is escaped, so text from files belongs there and the lead is for fixed
    // words.
    const std::string shown = common::EscapeControls(what);
    std::fprintf(stderr, "orva-batch: %.*s%s\n", static_cast<int>(lead.size()), lead.data(), shown.c_str());
}
}  // namespace

BatchRegistrar::BatchRegistrar(BatchCommand command) {
    auto& t = Table();
    t.push_back(command);
    // Sorting by name puts commands that share one side by side, and order settles which comes
    // first: info with 0 stands before info with 20. Full ties keep their order of registration.
    std::stable_sort(t.begin(), t.end(), [](const BatchCommand& a, const BatchCommand& b) {
        int c = std::string_view(a.name).compare(b.name);
        return c != 0 ? c < 0 : a.order < b.order;
    });
}

const std::vector<BatchCommand>& Commands() { return Table(); }

std::optional<common::FileLock> LockForChange(const std::string& path, std::string& why) {
    auto lock = common::FileLock::Acquire(path, &why);
    // A target no save may replace is refused now, before any of the work.
    if (lock && !common::MayReplace(path, &why)) return std::nullopt;
    return lock;
}

std::optional<Args> Args::Parse(const std::vector<std::string>& words,
                                const std::vector<std::string_view>& valued,
                                const std::vector<std::string_view>& flags, std::string& error) {
    Args args;
    auto contains = [](const std::vector<std::string_view>& v, std::string_view s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A bare "--" or a word such as -5 is positional, since an option needs two dashes and at
        // least one more character. The whole rest is the name, so --at=3 is not split into name
        // and value.
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            std::string name = w.substr(2);
            if (contains(valued, name)) {
                if (i + 1 >= words.size()) {
                    error = "option --" + name + " needs a value";
                    return std::nullopt;
                }
                // Stepping i here consumes the value, so the loop does not look at it as an option
                // of its own.
                args.options_.emplace_back(name, words[++i]);
            } else if (contains(flags, name)) {
                args.options_.emplace_back(name, std::string());
            } else {
                error = "unknown option " + w;
                return std::nullopt;
            }
        } else {
            args.positional_.push_back(w);
        }
    }
    return args;
}

bool Args::Has(std::string_view name) const {
    return std::any_of(options_.begin(), options_.end(),
                       [&](const auto& o) { return o.first == name; });
}

std::optional<std::string> Args::Value(std::string_view name) const {
    // Searching from the back makes the last one win. A flag that was given answers an empty
    // string, not nullopt.
    for (auto it = options_.rbegin(); it != options_.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

std::vector<std::string> Args::Values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& o : options_)
        if (o.first == name) out.push_back(o.second);
    return out;
}

int Fail(std::string_view what) {
    // After Ctrl+C or SIGTERM a failure is the work stopping: it is said as such.
    if (common::InterruptRequested()) return Cancelled();
    PrintMessage("", what);
    return kExitFailed;
}

void Warn(std::string_view what) { PrintMessage("warning: ", what); }

int Usage(std::string_view command, std::string_view reason) {
    if (!reason.empty()) PrintMessage("", reason);
    // Several commands may share the name, and each one's line is shown; a name not in the table
    // gets the general line instead.
    bool any = false;
    for (const auto& c : Commands()) {
        if (command == c.name) {
            std::fprintf(stderr, "usage: orva-batch %s %s\n", c.name, c.usage);
            any = true;
        }
    }
    if (!any) std::fprintf(stderr, "usage: orva-batch COMMAND [ARGS]   (orva-batch --help lists them)\n");
    return kExitUsage;
}

std::optional<long long> ParseInteger(std::string_view text) {
    std::string s(text);
    if (s.empty()) return std::nullopt;
    // strtoll reports overflow through errno and does not clear it on success, so an earlier error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    // Refuses overflow, a word without digits and trailing text: 0x1F gives 31, 12a gives nothing.
    if (errno != 0 || end == s.c_str() || *end != '\0') return std::nullopt;
    return v;
}

std::optional<double> ParseReal(std::string_view text) {
    std::string s(text);
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno == ERANGE || end == s.c_str() || *end != '\0') return std::nullopt;
    return v;
}

std::optional<std::vector<double>> ParseRealList(std::string_view text, size_t count) {
    std::vector<double> out;
    size_t start = 0;
    while (true) {
        // For "1,2,3" the pieces start at 0, 2 and 4. A trailing comma leaves an empty last piece,
        // which ParseReal refuses.
        size_t comma = text.find(',', start);
        auto v = ParseReal(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (!v) return std::nullopt;
        out.push_back(*v);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

}  // namespace orva::batch
