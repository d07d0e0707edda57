#include "plix/plix_job.h"

#include <algorithm>
#include <type_traits>

#include "common/parallel.h"
#include "data/data_defaults.h"
#include "data/record_store.h"
#include "data/text_store.h"
#include "plix/messages.h"

namespace orva::plix {
namespace {

// Records between two progress steps: often enough for an abort to be seen at once, rarely
// enough to cost nothing.
constexpr int32_t kStepEvery = 64;

// Records read ahead in a batch, and batches at once: enough to keep both threads busy, small
// enough to stay in the caches.
constexpr int32_t kBatchRecords = 1024;
constexpr int kBatches = 4;

// Records read ahead: texts[at + f] for a text field, numbers[at + f] for a number field and a
// text field whose number is asked for, at = (record - first) * fields. From a plain text file
// the records' lines are kept instead of their texts (span), and only the fields whose
// numbers are asked for are split out of them.
struct RecordBatch {
    int32_t first = 0, count = 0;
    bool failed = false;  // the record after them could not be read
    std::string error;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    bool lines = false;  // the texts are in span
    data::RecordSpan span;
};

// A batch's lines are read in one piece of at most this many bytes, else cell by cell.
constexpr int64_t kBatchLineBytes = 4 << 20;

}  // namespace

// Reads a table's records on a second thread while the code runs on the ones read before, in
// order, a batch at a time through a few batches used again, so memory stays the same however
// many records there are. Nothing else may use the table meanwhile.
class PlixJob::Ahead {
public:
    // Records [0, count); numbers[f] asks for the number of text field f. With `lines` (the
    // table's plain text store) the records' lines are read.
    Ahead(data::DataTable& table, int32_t count, std::vector<bool> numbers, data::TextStore* lines)
        : table_(table), count_(count), fields_(table.fieldCount()), number_(std::move(numbers)),
          lines_(lines) {
        const auto n = static_cast<size_t>(fields_);
        text_.assign(n, false);
        number_.resize(n, false);
        std::vector<int> asked;
        for (int f = 0; f < fields_; ++f) {
            const auto i = static_cast<size_t>(f);
            text_[i] = table.fields()[f].type == data::kText;
            if (!text_[i]) number_[i] = true;
            if (number_[i]) asked.push_back(f);
        }
        if (lines_) {
            asked_ = asked;
            split_.emplace(lines_->delimiterByte(), lines_->qualifierByte(), lines_->charSet(), asked_);
        }
        batches_.emplace((count_ + kBatchRecords - 1) / kBatchRecords,
                         [this](int64_t i, RecordBatch& b) { return Fill(b, int32_t(i) * kBatchRecords); },
                         nullptr, common::PipelinePlan{nullptr, true, kBatches});
    }

    // Record r, the one after the record asked for before (from 0): its texts (cell by cell)
    // or its line, and its numbers. False when it could not be read; `error` then says why
    // (the table's reason).
    bool Next(int32_t r, const std::string*& texts, std::string_view& line, const double*& numbers,
              std::string& error) {
        while (!current_ || r >= current_->first + current_->count) {
            if (current_ && current_->failed) {
                error = current_->error;
                return false;
            }
            current_ = r < count_ ? batches_->Next() : nullptr;
            if (!current_) {
                error = r < count_ ? "the records cannot be read" : "no such record";
                return false;
            }
        }
        if (r < current_->first) {
            error = "records are read in order";
            return false;
        }
        const size_t at = static_cast<size_t>(r - current_->first) * static_cast<size_t>(fields_);
        texts = current_->lines ? nullptr : current_->texts.data() + at;
        line = current_->lines ? current_->span.text(r - current_->first) : std::string_view();
        numbers = current_->numbers.data() + at;
        return true;
    }

private:
    // On the reading thread: the records from `first` on; after a batch that failed, none.
    bool Fill(RecordBatch& b, int32_t first) {
        if (failed_) return false;
        const size_t room = static_cast<size_t>(fields_) * kBatchRecords;
        b.numbers.resize(room);
        b.first = first;
        b.count = 0;
        b.failed = false;
        const int32_t end = std::min(count_, first + kBatchRecords);
        b.lines = lines_ && lines_->ReadRecords(first, end - first, kBatchLineBytes, b.span) &&
                  b.span.count() == end - first;
        if (b.lines) {
            for (int32_t r = first; r < end; ++r, ++b.count) {
                const size_t at = static_cast<size_t>(r - first) * static_cast<size_t>(fields_);
                split_->Split(b.span.text(r - first));
                for (size_t j = 0; j < asked_.size(); ++j) {
                    const int f = asked_[j];
                    b.numbers[at + static_cast<size_t>(f)] =
                        data::TextNumber(table_.fields()[f], split_->text(j));
                }
            }
            return true;
        }
        // Cell by cell, where the lines do not come in one piece (or cannot be read: the cells
        // then say which record failed and why). A long line read for nothing goes first.
        std::vector<char>().swap(b.span.bytes);
        b.texts.resize(room);
        for (int32_t r = first; r < end; ++r, ++b.count) {
            const size_t at = static_cast<size_t>(r - first) * static_cast<size_t>(fields_);
            for (int f = 0; f < fields_; ++f) {
                const auto i = static_cast<size_t>(f);
                bool ok;
                if (text_[i]) {
                    std::string& text = b.texts[at + i];
                    ok = table_.getText(r, f, text);
                    if (ok && number_[i])
                        b.numbers[at + i] = data::TextNumber(table_.fields()[f], text);
                } else {
                    ok = table_.getNumber(r, f, b.numbers[at + i]);
                }
                if (!ok) {
                    b.failed = failed_ = true;
                    b.error = table_.lastError();
                    return true;  // the records before it are still processed
                }
            }
        }
        return true;
    }

    data::DataTable& table_;
    const int32_t count_;
    const int fields_;
    std::vector<bool> text_, number_;
    data::TextStore* lines_;
    std::vector<int> asked_;                  // the fields split out of the lines
    std::optional<data::LineFields> split_;  // the reading thread's
    bool failed_ = false;  // the reading thread's: a record could not be read
    RecordBatch* current_ = nullptr;
    // Last: its thread starts once everything it reads is there.
    std::optional<common::OrderedPipeline<RecordBatch>> batches_;
};

int32_t Counters::percent() const {
    if (recordCount <= 0) return 0;
    // Widened first, because processed * 100 leaves the 32-bit range beyond about 21 million
    // records. The division truncates, so 199 of 200 gives 99.
    return static_cast<int32_t>(static_cast<int64_t>(processed) * 100 / recordCount);
}

PlixJob::PlixJob(data::DataTable& source) : source_(source) {}

PlixJob::~PlixJob() {
    Reject();
}

bool PlixJob::Compile(std::string_view algorithm, CompileError& error) {
    Reject();
    // The interpreter works on symbols_ and needs its size unchanged, so it goes before the table
    // is replaced below.
    interpreter_.reset();
    counters_ = Counters{};
    counters_.recordCount = source_.recordCount();
    compiled_ = compilationFailed_ = abortRequested_ = lastDiscarded_ = false;
    ioFailure_.clear();

    symbols_ = SymbolTable{};
    textField_.assign(static_cast<size_t>(source_.fieldCount()), false);
    textLoaded_.assign(textField_.size(), false);
    texts_.assign(textField_.size(), std::string());
    for (int i = 0; i < source_.fieldCount(); ++i) {
        const auto& f = source_.fields()[i];
        textField_[static_cast<size_t>(i)] = f.type == data::kText;
        // Fields enter the table first and in order, so below fieldCount() a symbol number is also
        // the source field number; ProcessRecord and WriteKept index by it.
        symbols_.addField(f.name, f.type);
    }
    if (!plix::Compile(algorithm, symbols_, code_, error)) {
        compilationFailed_ = true;
        return false;
    }
    // The result: the source's fields, then the declared variables that are new fields.
    resultFields_ = source_.fields();
    // -1 marks a local variable, which gets no result field. Two source fields, a local and a new
    // variable map to 0, 1, -1, 2.
    resultField_.assign(static_cast<size_t>(symbols_.count()), -1);
    int next = 0;
    for (int i = 0; i < symbols_.count(); ++i) {
        const Symbol& s = symbols_[i];
        if (s.field) {
            resultField_[static_cast<size_t>(i)] = next++;
        } else if (!s.local) {
            data::FieldDef def;
            def.name = s.name;
            def.type = s.type;
            data::setDefaultDisplayFormat(def);
            data::FieldError why;
            if (resultFields_.add(def, &why) < 0) {
                // The compiler admits only names and counts a field list takes.
                compilationFailed_ = true;
                error = CompileError{kErrUnknown, ErrorText(kErrUnknown), 0, 0, false};
                return false;
            }
            resultField_[static_cast<size_t>(i)] = next++;
        }
    }
    compiled_ = true;
    return true;
}

const std::string& PlixJob::errorLogPath() const {
    static const std::string none;
    return log_ ? log_->Path() : none;
}

ProcessResult PlixJob::Process(common::Progress& progress, const ErrorHandler& onError) {
    return Run(nullptr, progress, onError);
}

ProcessResult PlixJob::ProcessInto(data::TableFileWriter& writer, common::Progress& progress,
                                   const ErrorHandler& onError) {
    return Run(&writer, progress, onError);
}

ProcessResult PlixJob::Run(data::TableFileWriter* writer, common::Progress& progress,
                           const ErrorHandler& onError) {
    if (!compiled_) return ProcessResult::kFailed;
    Reject();
    counters_ = Counters{};
    counters_.recordCount = source_.recordCount();
    abortRequested_ = lastDiscarded_ = false;
    ioFailure_.clear();
    writer_ = writer;

    // Anonymous like the other work files: no way of ending the process leaves it behind.
    log_ = common::OpenScratchFile("ERR", 64 * 1024);
    if (!log_) return ProcessResult::kFailed;
    if (!writer_) result_ = data::DataTable::createTable(resultFields_);
    if (!writer_ && !result_) {
        CloseLog();
        return ProcessResult::kFailed;
    }
    // Every run starts from undefined declared variables; the fields are loaded per record.
    for (int i = 0; i < symbols_.count(); ++i) {
        symbols_[i].defined = false;
        symbols_[i].assigned = false;
    }
    interpreter_ = std::make_unique<Interpreter>(code_, symbols_);
    readFields_.clear();
    for (int i = 0; i < symbols_.fieldCount(); ++i)
        if (interpreter_->Reads(i)) readFields_.push_back(i);
    std::optional<Ahead> ahead;
    if (readAhead_) {
        std::vector<bool> numbers(static_cast<size_t>(symbols_.fieldCount()));
        for (int i = 0; i < symbols_.fieldCount(); ++i)
            numbers[static_cast<size_t>(i)] = interpreter_->Reads(i);
        data::TextStore* lines = source_.plainTextStore();
        ahead.emplace(source_, counters_.recordCount, std::move(numbers), lines);
        ahead_ = &*ahead;
        if (lines) {
            const int n = symbols_.fieldCount();
            std::vector<int> all(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
            rowFields_.emplace(lines->delimiterByte(), lines->qualifierByte(), lines->charSet(), all);
            // A kept record whose fields the code left alone goes into a text file of the same
            // delimiter and qualifier as its line, when the line is what its fields would write.
            data::TextStore* out = writer_ ? writer_->textStore() : nullptr;
            copyLines_ = out && out->delimiterByte() == lines->delimiterByte() &&
                         out->qualifierByte() == lines->qualifierByte();
            lineDelimiter_ = lines->delimiterByte();
            lineQualifier_ = lines->qualifierByte();
        }
    }
    struct Detach {
        PlixJob& job;
        ~Detach() {
            job.ahead_ = nullptr;
            job.rowFields_.reset();
            job.copyLines_ = false;
        }
    } detach{*this};

    progress.restart(counters_.recordCount);
    bool aborted = false;
    RunError error;
    while (counters_.processed < counters_.recordCount) {
        const int32_t r = counters_.processed;
        if (r % kStepEvery == 0 && !progress.step(r)) abortRequested_ = true;
        bool kept = false;
        error.code = 0;
        if (!ProcessRecord(r, error, kept)) break;
        ++counters_.processed;
        if (kept) {
            ++counters_.kept;
            lastDiscarded_ = false;
        } else {
            lastDiscarded_ = true;
        }
        if (error.code != 0) {
            ++counters_.errors;
            if (log_->WriteLine(error.message) < 0 && ioFailure_.empty())
                ioFailure_ = "the error log cannot be written";
            if (!suppressWarnings_ && onError) {
                RunTimeErrorReport report{r + 1, error.code, error.message};
                if (onError(report, suppressWarnings_) == ErrorAnswer::kAbort) {
                    aborted = true;
                    break;
                }
            }
        }
        if (abortRequested_) {
            if (counters_.errors > 0 && !suppressWarnings_) {
                aborted = true;
                break;
            }
            Reject();
            return ProcessResult::kRejected;
        }
    }
    progress.step(counters_.processed);
    log_->Flush();
    // A discarded record never took a slot of the result, so the result holds exactly the
    // kept records; there is no trailing slot to remove.
    if (aborted) return ProcessResult::kAborted;
    return counters_.errors == 0 ? ProcessResult::kFinished : ProcessResult::kFinishedWithErrors;
}

// Loads the fields the code reads, runs it and, when the record is kept, writes it to the
// next slot of the result. Only kept records reach the result, which then holds what a copy
// into every slot followed by reuse of the discarded slots would leave. False on a read or
// write failure.
bool PlixJob::ProcessRecord(int32_t r, RunError& error, bool& kept) {
    const int fields = symbols_.fieldCount();
    if (ahead_ && !ahead_->Next(r, rowTexts_, rowLine_, rowNumbers_, ioFailure_)) return false;
    rowSplit_ = false;
    if (ahead_) {
        // Read ahead: the numbers are there; only the fields the code reads take one.
        for (int i : readFields_) symbols_[i].Store(rowNumbers_[static_cast<size_t>(i)]);
        for (int i = 0; i < fields; ++i) symbols_[i].assigned = false;
    }
    for (int i = 0; i < fields && !ahead_; ++i) {
        Symbol& s = symbols_[i];
        const auto f = static_cast<size_t>(i);
        textLoaded_[f] = false;
        if (interpreter_->Reads(i)) {
            double v;
            if (textField_[f]) {
                // The text is kept for the copy into the result.
                if (!source_.getText(r, i, texts_[f])) {
                    ioFailure_ = source_.lastError();
                    return false;
                }
                textLoaded_[f] = true;
                v = data::TextNumber(source_.fields()[i], texts_[f]);
            } else if (!source_.getNumber(r, i, v)) {
                ioFailure_ = source_.lastError();
                return false;
            }
            s.Store(v);
        }
        s.assigned = false;
    }
    kept = interpreter_->Run(r, counters_.recordCount, error) != 0;
    if (!kept) return true;
    return writer_ ? WriteKept(*writer_, r, counters_.kept)
                   : WriteKept(*result_, r, counters_.kept);
}

std::string_view PlixJob::RowText(int f) {
    if (rowTexts_) return rowTexts_[f];
    if (!rowSplit_) {
        rowFields_->Split(rowLine_);
        rowSplit_ = true;
    }
    return rowFields_->text(static_cast<size_t>(f));
}

// True when the record's fields can go into the writer as its line holds them.
bool PlixJob::CanCopyLine() const {
    const int fields = symbols_.fieldCount();
    for (int i = 0; i < fields; ++i)
        if (symbols_[i].assigned) return false;
    return data::LineWritesAsItIs(rowLine_, fields, lineDelimiter_, lineQualifier_);
}

template <class Out>
bool PlixJob::WriteKept(Out& out, int32_t r, int32_t s) {
    const int fields = symbols_.fieldCount();
    bool copied = false;
    if constexpr (std::is_same_v<Out, data::TableFileWriter>) {
        if (copyLines_ && CanCopyLine()) {
            if (!out.setLeadingFields(s, fields, rowLine_)) {
                ioFailure_ = out.lastError();
                return false;
            }
            copied = true;
        }
    }
    for (int i = 0; i < fields && !copied; ++i) {
        const Symbol& sym = symbols_[i];
        bool ok;
        if (sym.assigned) {
            ok = out.setNumber(s, i, sym.Read());
        } else if (ahead_) {
            ok = textField_[static_cast<size_t>(i)]
                     ? out.setText(s, i, RowText(i))
                     : out.setNumber(s, i, rowNumbers_[i]);
        } else if (textField_[static_cast<size_t>(i)]) {
            std::string& text = texts_[static_cast<size_t>(i)];
            if (!textLoaded_[static_cast<size_t>(i)] && !source_.getText(r, i, text)) {
                ioFailure_ = source_.lastError();
                return false;
            }
            ok = out.setText(s, i, text);
        } else {
            double v;
            if (!source_.getNumber(r, i, v)) {
                ioFailure_ = source_.lastError();
                return false;
            }
            ok = out.setNumber(s, i, v);
        }
        if (!ok) {
            ioFailure_ = out.lastError();
            return false;
        }
    }
    for (int i = fields; i < symbols_.count(); ++i) {
        const Symbol& sym = symbols_[i];
        int f = resultField_[static_cast<size_t>(i)];
        // A declared variable once assigned is written into every later kept record; one
        // never assigned leaves its field undefined.
        if (f < 0 || !sym.assigned) continue;
        if (!out.setNumber(s, f, sym.Read())) {
            ioFailure_ = out.lastError();
            return false;
        }
    }
    return true;
}

std::vector<std::string> PlixJob::errorMessages(size_t last, size_t maxChars) {
    std::vector<std::string> lines;
    size_t total = 0;
    forEachError([&](std::string_view) {
        ++total;
        return true;
    });
    // The first pass counts, the second collects: with 10 messages and last = 3, skip is 7 and
    // indexes 7 to 9 are returned. With fewer than last, nothing is skipped.
    size_t skip = total > last ? total - last : 0, index = 0;
    forEachError([&](std::string_view line) {
        if (index++ >= skip) lines.emplace_back(line.substr(0, maxChars));
        return true;
    });
    return lines;
}

bool PlixJob::forEachError(const std::function<bool(std::string_view)>& line) {
    if (!log_) return counters_.errors == 0;
    // Buffered lines are flushed and the end is noted before the seek to the start, since that end
    // bounds the loop and is the place to return to.
    if (!log_->Flush()) return false;
    const int64_t end = log_->Position();
    if (log_->Seek(0, 0) != 0) return false;
    std::string text;
    bool ok = true;
    while (log_->Position() < end) {
        int64_t n = log_->ReadLine(text, 1 << 20);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A callback that stops early does not make the answer false; only a log failure does.
        if (!line(text)) break;
    }
    // Later messages are appended at the end.
    if (log_->Seek(end, 0) != end) ok = false;
    return ok;
}

// Deletes the log too, so error messages must be fetched before this call. Ownership of the table
// passes to the caller.
std::unique_ptr<data::DataTable> PlixJob::Accept() {
    CloseLog();
    return std::move(result_);
}

void PlixJob::Reject() {
    result_.reset();
    CloseLog();
}

void PlixJob::CloseLog() {
    if (log_) log_->CloseAndDelete();
    log_.reset();
}

}  // namespace orva::plix
