#pragma once
// The command table of orva-batch. Each cmd_*.cpp file registers its commands with a static
// BatchRegistrar; main() parses the arguments and runs the command named first.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_lock.h"

namespace orva::batch {

// The parsed words of one command line after the command name.
class Args {
public:
    // Options are "--name"; those listed in `valued` take the next word as their value (even
    // when it starts with "-"). Unknown options make Parse fail with a message.
    static std::optional<Args> Parse(const std::vector<std::string>& words,
                                     const std::vector<std::string_view>& valued,
                                     const std::vector<std::string_view>& flags,
                                     std::string& error);

    const std::vector<std::string>& Positional() const { return positional_; }
    // Every option in command-line order, with its value (empty for flags).
    const std::vector<std::pair<std::string, std::string>>& Options() const { return options_; }
    bool Has(std::string_view name) const;
    // The last value given for the option.
    std::optional<std::string> Value(std::string_view name) const;
    // Every value given for a repeatable option.
    std::vector<std::string> Values(std::string_view name) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Answered by a command that shares its name with others (info, convert) when the file is not
// of its kind; the next command of that name is tried.
constexpr int kNotMine = -100;

struct BatchCommand {
    const char* name;
    const char* usage;    // the words after the name, e.g. "VALUE --flags F [--decimals D]"
    const char* summary;  // one line for --help
    int order;            // commands of the same name are tried in ascending order
    int (*run)(const std::vector<std::string>& words);
};

struct BatchRegistrar {
    explicit BatchRegistrar(BatchCommand command);
};

const std::vector<BatchCommand>& Commands();

// Prints "orva-batch: <what>" on standard error and answers kExitFailed.
int Fail(std::string_view what);
// Prints "orva-batch: warning: <what>" on standard error (the command goes on).
void Warn(std::string_view what);
// Prints the usage line(s) of the named command (and the reason, when given) on standard
// error and answers kExitUsage.
int Usage(std::string_view command, std::string_view reason = {});

// Takes the advisory lock of a file the command is about to change, for the whole
// read-modify-write (the usual wait, ORVA_LOCK_WAIT_MS); nullopt with the reason, "<path> is
// being changed by another program" when another program holds it. Every command whose OUT
// may be one of its inputs takes it on OUT before it reads anything and keeps it until the
// save is renamed into place. A target no save may replace (a device, a FIFO, a read-only
// file, one with several hard links) is refused here with its reason.
std::optional<common::FileLock> LockForChange(const std::string& path, std::string& why);

// Number parsing for arguments: the whole word must be a number.
std::optional<long long> ParseInteger(std::string_view text);  // decimal or 0x hex
std::optional<double> ParseReal(std::string_view text);
// "a,b" or "a,b,c,d" lists of reals; nullopt unless exactly `count` numbers.
std::optional<std::vector<double>> ParseRealList(std::string_view text, size_t count);

}  // namespace orva::batch
