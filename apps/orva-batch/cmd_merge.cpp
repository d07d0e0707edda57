// orva-batch merge: the values of another data file merged onto a data file by great-circle
// proximity, as the Merge dialog does.

#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "data/table_merge.h"
#include "data_files.h"
#include "interrupt_progress.h"

namespace orva::batch {
namespace {

constexpr const char* kMergeFailed = "The merge operation failed!";

// With why empty the message is the fixed sentence alone, without an empty pair of brackets;
// otherwise the reason follows it, as in "The merge operation failed! (reason)".
int MergeFailed(const std::string& why) {
    return Fail(why.empty() ? std::string(kMergeFailed)
                            : std::string(kMergeFailed) + " (" + why + ")");
}

// Checks everything that can be judged from the words alone before it locks OUT or opens a file.
// Then it loads both tables, merges them into a third and saves that one.
int RunMerge(const std::vector<std::string>& words) {
    std::string error;
    // The options and flags for reading and writing data files are parsed along with merge's own,
    // because the same args are handed on to OpenInput and SaveResult.
    auto args = Args::Parse(words, With({"radius", "weighting", "field"}, kWriteOptions),
                            kWriteFlags, error);
    if (!args) return Usage("merge", error);
    if (args->Positional().size() != 3) return Usage("merge", "ACTIVE, OTHER and OUT are needed");
    const std::string& activePath = args->Positional()[0];
    const std::string& otherPath = args->Positional()[1];
    const std::string& out = args->Positional()[2];
    if (!data::IsDataFileName(out)) return Usage("merge", "OUT must end in .MFD, .CSV or .TXT");
    auto radius = args->Value("radius");
    if (!radius) return Usage("merge", "--radius is needed");
    auto km = ParseReal(*radius);
    if (!km) return Usage("merge", "--radius takes a number of kilometres");
    auto method = args->Value("weighting");
    if (!method) return Usage("merge", "--weighting is needed");
    data::MergeParameters p;
    p.radiusKm = *km;
    // A negative weighting stands for a word that was not recognised.
    p.weighting = data::ParseMergeWeighting(*method);
    if (p.weighting < 0)
        return Usage("merge", "--weighting takes equal, linear, gaussian or shepard");
    auto names = args->Values("field");
    if (names.empty()) return Usage("merge", "at least one --field is needed");
    data::LoadDataDefaults();

    // OUT may be an input: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    InterruptProgress progress("merge");
    auto active = OpenInput(activePath, error, &progress, &*args);
    // A missing table can mean a failure or a break by the user; Interrupted tells them apart, so
    // that a break is not reported as an error.
    if (!active) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    auto other = OpenInput(otherPath, error, &progress, &*args);
    if (!other) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    // Names are looked up in OTHER, not in ACTIVE, and so only once OTHER is open. The indices
    // keep the order in which the --field options were given.
    for (const std::string& name : names) {
        int f = other->findField(name);
        if (f < 0) return Usage("merge", "OTHER has no field named " + name);
        p.fields.push_back(f);
    }
    progress.setInfo("merging " + common::FileTitle(otherPath) + " onto " +
                     common::FileTitle(activePath));
    data::TableResult merged = data::MergeTables(*active, *other, p, progress);
    // Tested before ok, so that a break ends as a cancelled command and not as a failed merge.
    if (merged.cancelled()) return Cancelled();
    if (!merged.ok()) return MergeFailed(merged.error);
    // Has to be read before ACTIVE is released on the next line; SaveResult needs it after both
    // inputs are gone.
    const int charSet = CharSetOf(*active);
    active.reset();  // OUT may be one of the inputs
    other.reset();
    if (!SaveResult(merged.table, out, error, &progress, &*args, charSet))
        return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    return kExitOk;
}

// The weighting words listed here and in the usage message above have to match what
// ParseMergeWeighting accepts.
BatchRegistrar rMerge{{"merge",
                       "ACTIVE OTHER OUT --radius KM --weighting equal|linear|gaussian|shepard "
                       "--field NAME... [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
                       "merges the named fields of OTHER onto ACTIVE by great-circle distance "
                       "(the result in latitude, longitude order)",
                       20, RunMerge}};

}  // namespace
}  // namespace orva::batch
