#pragma once
// Applying an algorithm to a data table: compile it against the table's fields, run it on
// every record into a new result table, log and count the records that fail, and hand the
// result over (accept) or throw it away (reject). The source table is never changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffered_file.h"
#include "common/progress.h"
#include "common/temp_file.h"
#include "data/data_table.h"
#include "data/table_file_writer.h"
#include "data/text_store.h"
#include "plix/compiler.h"
#include "plix/interpreter.h"
#include "plix/symbol_table.h"

namespace orva::plix {

// What the user answers to a run-time error.
enum class ErrorAnswer { kContinue, kAbort };

struct RunTimeErrorReport {
    int32_t record = 0;   // counted from 1
    int code = 0;         // kErr...
    std::string message;  // "Record <n>:  ...", as logged
};

// Asked after every record that failed, unless warnings are suppressed; it may set
// `suppressWarnings` (the dialog's check box), which then holds for the rest of the run.
using ErrorHandler =
    std::function<ErrorAnswer(const RunTimeErrorReport& error, bool& suppressWarnings)>;

// The process report's counters.
struct Counters {
    int32_t recordCount = 0;
    int32_t processed = 0;  // records processed so far (the current record)
    int32_t kept = 0;       // records in the result so far
    int32_t errors = 0;     // records discarded due to error
    // processed * 100 / recordCount (integer division), 0 for an empty table.
    int32_t percent() const;
    int32_t discardedByAlgorithm() const { return processed - kept - errors; }
};

// How processing ended.
enum class ProcessResult {
    kFinished,            // every record done, no error: accept at once
    kFinishedWithErrors,  // every record done with errors logged: the user accepts or rejects
    kAborted,             // stopped with errors to look at; only rejecting is left
    kRejected,            // stopped and rejected at once: the result is gone
    kFailed,              // nothing processed (no compiled code, or no error log)
};

class PlixJob {
public:
    // The table must outlive the job and stay unchanged while it runs.
    explicit PlixJob(data::DataTable& source);
    ~PlixJob();
    PlixJob(const PlixJob&) = delete;
    PlixJob& operator=(const PlixJob&) = delete;

    // Resets the counters and flags, makes the symbols from the table's fields and compiles
    // the algorithm (bytes in code page 1252) against them. On failure the compilation-failed
    // flag is set and `error` says why; nothing else happens.
    bool Compile(std::string_view algorithm, CompileError& error);
    bool compilationFailed() const { return compilationFailed_; }

    // Creates the error log and the result table and runs the code on every record, in
    // order. `progress` sees restart(record count) and step(records processed) every few
    // records; a false answer from step, like RequestAbort, stops after the current record.
    // `onError` (may be empty: continue) is asked about each failed record unless warnings
    // are suppressed.
    ProcessResult Process(common::Progress& progress, const ErrorHandler& onError = {});
    // The same with the kept records written in order to `writer`, made with resultFields(),
    // instead of a result table: result() stays empty, the counters, the log and the outcome
    // are those of Process. The caller commits the writer.
    ProcessResult ProcessInto(data::TableFileWriter& writer, common::Progress& progress,
                              const ErrorHandler& onError = {});
    // The result's fields after a compilation: the table's, then the declared variables that
    // are not local, in declaration order.
    const data::FieldList& resultFields() const { return resultFields_; }

    // Reads the records on a second thread while the code runs on those read before, when
    // nothing else reads the table meanwhile (a command-line run; a window that may draw the
    // table while processing shows progress must not). The outcome is the same, except that a
    // record that cannot be read ends processing even when the code would discard it.
    void setReadAhead(bool on) { readAhead_ = on; }

    // Asks processing to stop after the current record.
    void RequestAbort() { abortRequested_ = true; }
    bool abortRequested() const { return abortRequested_; }
    bool suppressWarnings() const { return suppressWarnings_; }
    void setSuppressWarnings(bool on) { suppressWarnings_ = on; }

    Counters counters() const { return counters_; }
    // Why processing stopped early when a record could not be read or written (empty
    // otherwise); the records before it were processed.
    const std::string& ioFailure() const { return ioFailure_; }

    // The error log: one message a line, from the first failed record on. It is an anonymous
    // work file: the name is for messages, no file of that name exists.
    const std::string& errorLogPath() const;
    // Its messages in order; when there are more than `last`, only the last `last` (the
    // earlier lines are skipped), each cut to `maxChars` characters.
    std::vector<std::string> errorMessages(size_t last = 200, size_t maxChars = 98);
    // Calls `line` with every message in order until it answers false; false when the log
    // could not be read.
    bool forEachError(const std::function<bool(std::string_view)>& line);

    // The result being built or waiting for a verdict (nullptr when none).
    const data::DataTable* result() const { return result_.get(); }
    // Hands the result over and deletes the error log (nullptr when there is no result).
    std::unique_ptr<data::DataTable> Accept();
    // Destroys the result and deletes the error log.
    void Reject();

    const SymbolTable& symbols() const { return symbols_; }
    const CompiledCode& code() const { return code_; }

private:
    ProcessResult Run(data::TableFileWriter* writer, common::Progress& progress,
                      const ErrorHandler& onError);
    bool ProcessRecord(int32_t r, RunError& error, bool& kept);
    template <class Out>
    bool WriteKept(Out& out, int32_t r, int32_t s);
    std::string_view RowText(int f);
    bool CanCopyLine() const;
    void CloseLog();

    data::DataTable& source_;
    std::unique_ptr<data::DataTable> result_;
    data::TableFileWriter* writer_ = nullptr;
    data::FieldList resultFields_;
    SymbolTable symbols_;
    CompiledCode code_;
    std::unique_ptr<Interpreter> interpreter_;
    std::vector<bool> textField_;
    std::vector<int> resultField_;  // per symbol: its field in the result, -1 for locals
    std::vector<int> readFields_;   // the fields the code reads
    Counters counters_;
    bool compiled_ = false, compilationFailed_ = false, abortRequested_ = false;
    bool suppressWarnings_ = false;
    bool lastDiscarded_ = false;
    bool readAhead_ = false;
    // While a run reads ahead: the records read on a second thread, and the cells of the
    // record being processed (texts for text fields, numbers for the others and for the text
    // fields the code reads).
    class Ahead;
    Ahead* ahead_ = nullptr;
    const std::string* rowTexts_ = nullptr;  // null: the record came as its line
    std::string_view rowLine_;
    const double* rowNumbers_ = nullptr;
    // The fields of the line, split when the record is written field by field.
    std::optional<data::LineFields> rowFields_;
    bool rowSplit_ = false;
    bool copyLines_ = false;
    unsigned char lineDelimiter_ = 0, lineQualifier_ = 0;
    std::unique_ptr<common::BufferedFile> log_;
    std::string ioFailure_;
    std::vector<std::string> texts_;  // per field: its text, read for the code or the copy
    std::vector<bool> textLoaded_;    // per field: texts_ holds this record's text
};

}  // namespace orva::plix
