// orva-batch stats: the statistics of every field of a data file, as the Statistics dialog
// shows them or as JSON.

#include <cstdio>
#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "data/table_statistics.h"
#include "data_files.h"
#include "interrupt_progress.h"
#include "json_text.h"

namespace orva::batch {
namespace {

// JSON has no number for an undefined value, so the kUndefined marker is written as null.
std::string JsonValue(double v) {
    return v == data::kUndefined ? "null" : JsonNumber(v);
}

// The text is put together by hand on a single line. Field names go through JsonString, as they
// are free text; counts need no quoting. A table without fields and records gives
// {"records":0,"fields":[]}.
std::string AsJson(const data::TableStatistics& s) {
    std::string out = "{\"records\":" + std::to_string(s.records) + ",\"fields\":[";
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const auto& f = s.fields[i];
        // The comma goes before each field but the first, so none is left trailing.
        if (i > 0) out += ",";
        out += "{\"name\":" + JsonString(f.name) + ",\"defined\":" + std::to_string(f.defined) +
               ",\"undefined\":" + std::to_string(f.undefined) +
               ",\"min\":" + JsonValue(f.minimum) + ",\"max\":" + JsonValue(f.maximum) +
               ",\"mean\":" + JsonValue(f.mean) + ",\"stddev\":" + JsonValue(f.stddev) + "}";
    }
    return out + "]}\n";
}

// One block per field with the dialog's labels and values.
std::string AsText(const data::TableStatistics& s) {
    std::string out = "Records = " + std::to_string(s.records) + "\n";
    for (const auto& f : s.fields) {
        // Labels already end in "=", and the space is added only when there is a value: an empty
        // one gives "Mean =" with nothing after it. The field name is passed along because the
        // formatter takes it into account.
        auto value = [&](const char* label, double v) {
            std::string text = data::FormatStatisticsValue(v, f.name);
            out += std::string(label) + (text.empty() ? "" : " ") + text + "\n";
        };
        // The leading line feed sets each block apart from the record count or the block before.
        out += "\n" + f.name + "\n";
        out += "Defined = " + std::to_string(f.defined) + "\n";
        out += "Undefined = " + std::to_string(f.undefined) + "\n";
        value("Minimum =", f.minimum);
        value("Maximum =", f.maximum);
        value("Mean =", f.mean);
        value("Std Dev =", f.stddev);
    }
    return out;
}

// Nothing but standard output is written, so unlike the sort command this one takes no lock.
int RunStats(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, kReadOptions, {"json"}, error);
    if (!args) return Usage("stats", error);
    if (args->Positional().size() != 1) return Usage("stats", "one IN is needed");
    const std::string& in = args->Positional()[0];
    data::LoadDataDefaults();

    InterruptProgress progress("stats");
    auto table = OpenInput(in, error, &progress, &*args);
    if (!table) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    progress.setInfo("computing statistics of " + common::FileTitle(in));
    data::TableStatistics stats;
    data::OpResult r = data::ComputeStatistics(*table, stats, progress);
    // An interrupt is told apart from an error first, and in both cases no partial statistics are
    // printed.
    if (r.cancelled()) return Cancelled();
    if (!r.ok()) return Fail(in + ": " + r.error);
    std::string out = args->Has("json") ? AsJson(stats) : AsText(stats);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Output may still sit in the stdio buffer after fwrite, so a full disk or closed pipe can
    // show up only at this flush, which therefore sets the exit code.
    return std::fflush(stdout) == 0 ? kExitOk : Fail("the output cannot be written");
}

BatchRegistrar rStats{{"stats", "IN [--json] [--charset ansi|pc8|utf8]",
                       "per field the defined and undefined counts, minimum, maximum, mean and "
                       "standard deviation",
                       20, RunStats}};

}  // namespace
}  // namespace orva::batch
