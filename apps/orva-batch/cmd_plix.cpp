// orva-batch plix: applies an algorithm to every record of a data file and writes the result.

#include <cstdio>
#include <string>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "common/safe_save.h"
#include "data/data_table.h"
#include "data/table_file_writer.h"
#include "data_files.h"
#include "interrupt_progress.h"
#include "plix/plix_job.h"

namespace orva::batch {
namespace {

// The whole file as bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text) {
    // Open gives a null result when it fails, and a negative Size also ends the read, so text is
    // resized only to a real length. A short Read counts as failure, which keeps a half-read
    // algorithm from being compiled.
    auto file = common::BufferedFile::Open(path, common::BufferedFile::kRead);
    if (!file) return false;
    int64_t size = file->Size();
    if (size < 0) return false;
    text.resize(static_cast<size_t>(size));
    return file->Read(text.data(), size) == size;
}

// The log is saved as every other output is: a complete new file renamed over the old one,
// so a failed or killed run leaves the old log whole; false with the reason.
bool WriteErrorLog(plix::PlixJob& job, const std::string& path, std::string& why) {
    auto save = common::SafeSave::Begin(path, "DS", &why);
    if (!save) return false;
    common::BufferedFile& out = save->File();
    bool ok = job.forEachError([&](std::string_view line) {
        return out.Write(line.data(), static_cast<int64_t>(line.size())) ==
                   static_cast<int64_t>(line.size()) &&
               out.Write("\n", 1) == 1;
    });
    if (!ok) {
        why = common::WriteFailure(out);
        return false;
    }
    return save->Commit(&why);
}

int RunPlix(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"errors"}, kWriteOptions),
                            With({"abort-on-error"}, kWriteFlags), error);
    if (!args) return Usage("plix", error);
    if (args->Positional().size() != 3)
        return Usage("plix", "IN, ALGORITHM.PLX and OUT are needed");
    const std::string& in = args->Positional()[0];
    const std::string& algorithmPath = args->Positional()[1];
    const std::string& outPath = args->Positional()[2];
    if (!data::IsDataFileName(outPath)) return Usage("plix", "OUT must end in .MFD, .CSV or .TXT");
    const bool abortOnError = args->Has("abort-on-error");
    const auto logPath = args->Value("errors");

    std::string algorithm;
    if (!ReadWholeFile(algorithmPath, algorithm))
        return Fail(algorithmPath + ": the algorithm cannot be read");
    data::LoadDataDefaults();
    // OUT may be IN itself: held from reading to saving, so no other edit is lost.
    auto lock = LockForChange(outPath, error);
    if (!lock) return Fail(error);
    // A log no save may replace (a device, a FIFO, a read-only file) is refused before the work.
    if (logPath && !common::MayReplace(*logPath, &error)) return Fail(error);
    InterruptProgress progress("plix");
    auto table = OpenInput(in, error, &progress, &*args);
    if (!table) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);

    plix::PlixJob job(*table);
    job.setReadAhead(true);  // nothing else reads the table here
    plix::CompileError compileError;
    if (!job.Compile(algorithm, compileError)) {
        std::string text = plix::FormatCompileError(compileError);
        if (compileError.hasPosition) text += ", column " + std::to_string(compileError.column + 1);
        return Fail(text);
    }

    progress.setInfo("applying " + common::FileTitle(algorithmPath));
    std::string firstError;
    auto onError = [&](const plix::RunTimeErrorReport& report, bool&) {
        if (!abortOnError) return plix::ErrorAnswer::kContinue;
        firstError = report.message;
        return plix::ErrorAnswer::kAbort;
    };
    // Kept records stream straight into OUT, unless it is an MFD file with text fields, which
    // needs their number before the first one: those go through a result table.
    bool ok;
    data::FileSpec outSpec = SpecToWrite(outPath, *table, &*args, error, ok);
    if (!ok) return Usage("plix", error);
    std::unique_ptr<data::TableFileWriter> writer;
    if (!data::TableFileWriter::NeedsExactCount(outSpec, job.resultFields())) {
        writer =
            data::TableFileWriter::Begin(outSpec, job.resultFields(), "", table->recordCount(), &error);
        if (!writer) return Fail(outPath + ": " + error);
    }
    plix::ProcessResult result =
        writer ? job.ProcessInto(*writer, progress, onError) : job.Process(progress, onError);
    if (result == plix::ProcessResult::kFailed)
        return Fail("the error log or the result table cannot be created");
    if (result == plix::ProcessResult::kAborted || result == plix::ProcessResult::kRejected) {
        job.Reject();
        if (firstError.empty()) return Cancelled();
        return Fail(firstError);
    }
    if (!job.ioFailure().empty()) {
        job.Reject();
        return Fail(job.ioFailure());
    }
    if (logPath && !WriteErrorLog(job, *logPath, error)) {
        job.Reject();
        return Fail(*logPath + ": the error log cannot be written: " + error);
    }
    const plix::Counters counters = job.counters();
    auto resultTable = job.Accept();
    if (writer) {
        progress.setInfo("writing " + common::FileTitle(outPath));
        if (!writer->Commit(&error)) return Fail(outPath + ": " + error);
        WarnSaveReport(writer->report(), outPath);
    } else if (!SaveResult(resultTable, outPath, error, &progress, &*args, outSpec.format.charSet)) {
        return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    }

    std::printf("Records processed = %ld\n", static_cast<long>(counters.processed));
    std::printf("Percent completion = %ld\n", static_cast<long>(counters.percent()));
    std::printf("Records discarded by the algorithm = %ld\n",
                static_cast<long>(counters.discardedByAlgorithm()));
    std::printf("due to error = %ld\n", static_cast<long>(counters.errors));
    return std::fflush(stdout) == 0 ? kExitOk : Fail("the output cannot be written");
}

BatchRegistrar rPlix{{"plix", "IN ALGORITHM.PLX OUT [--errors LOG] [--abort-on-error]"
                              " [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
                      "applies a PLIX algorithm to every record of a data file (.MFD, .CSV, .TXT)",
                      20, RunPlix}};

}  // namespace
}  // namespace orva::batch
