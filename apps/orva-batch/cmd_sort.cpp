// orva-batch sort: orders the records of a data file on one or more keys.

#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "data/table_sort.h"
#include "data_files.h"
#include "interrupt_progress.h"

namespace orva::batch {
namespace {

// The input is opened before the keys are parsed, because a key is resolved against the table. A
// wrong key is therefore reported only after the input has been opened, but still before anything
// is written to OUT.
int RunSort(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"key"}, kWriteOptions), kWriteFlags, error);
    if (!args) return Usage("sort", error);
    if (args->Positional().size() != 2) return Usage("sort", "IN and OUT are needed");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    if (!data::IsDataFileName(out)) return Usage("sort", "OUT must end in .MFD, .CSV or .TXT");
    // --key may be given several times; the values are taken in the order they come back, which is
    // the order the sort receives.
    auto keyWords = args->Values("key");
    if (keyWords.empty()) return Usage("sort", "at least one --key is needed");
    data::LoadDataDefaults();
    // OUT may be IN itself: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);

    InterruptProgress progress("sort");
    auto table = OpenInput(in, error, &progress, &*args);
    // No table means either an interrupt or a real failure; the interrupt flag decides which is
    // reported.
    if (!table) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    data::SortKeys keys;
    for (const std::string& w : keyWords) {
        auto key = data::ParseSortKey(*table, w, error);
        if (!key) return Usage("sort", error);
        keys.push_back(*key);
    }
    // Each key was parsed alone above; this looks at the list as a whole. An empty text means no
    // objection.
    if (std::string why = data::CheckSortKeys(*table, keys); !why.empty())
        return Usage("sort", why);

    bool ok;
    data::FileSpec target = SpecToWrite(out, *table, &*args, error, ok);
    // ok, set by SpecToWrite, decides whether target may be used.
    if (!ok) return Usage("sort", error);
    progress.setInfo("sorting " + common::FileTitle(in));
    // Straight into OUT: the sorted records need no table of their own here.
    data::SaveReport report;
    data::OpResult sorted = data::SortToFile(*table, keys, target, progress, &report);
    // Tested before ok(), so an interrupted sort ends as cancelled and not as failed.
    if (sorted.cancelled()) return Cancelled();
    if (!sorted.ok()) return Fail("the sort failed: " + sorted.error);
    WarnSaveReport(report, out);
    return kExitOk;
}

BatchRegistrar rSort{{"sort", "IN OUT --key NAME[:asc|:desc][:text]... [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
                      "sorts the records of a data file on the keys in order (ascending unless "
                      ":desc; :text orders a key alphabetically, letter case folded, by the "
                      "locale's collation, empty texts first)",
                      20, RunSort}};

}  // namespace
}  // namespace orva::batch
