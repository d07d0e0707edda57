#pragma once
// Reading a table's records on a second thread while the caller works on the ones read
// before: records come in batches, in order, through a few buffers that are used again, so
// memory stays the same however many records there are. Every cell of a record is read: the
// text of a text field, the number of a number field, and the number of a text field that
// `numbers` asks for (parsed as the table reads it). Nothing else may use the table while a
// ReadAhead runs on it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/data_table.h"

namespace orva::plix {

class ReadAhead {
public:
    // The cells of one record: texts[f] for text fields, numbers[f] for number fields and for
    // the text fields asked for.
    struct Row {
        const std::string* texts;
        const double* numbers;
    };

    // Starts reading records [0, count); `numbers[f]` asks for the number of text field f.
    ReadAhead(data::DataTable& table, int32_t count, std::vector<bool> numbers);
    // Stops the reading and waits for the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when no thread could be started: the caller then reads the table itself.
    bool running() const { return thread_.joinable(); }
    // Record r, the one after the record asked for before (from 0). False when it could not
    // be read; `error` then says why (the table's reason).
    bool Next(int32_t r, Row& row, std::string& error);

private:
    struct Batch {
        int32_t first = 0, count = 0;  // the records it holds
        bool failed = false;           // the record after them could not be read
        std::string error;
        std::vector<std::string> texts;
        std::vector<double> numbers;
    };
    void Read();
    bool Fill(Batch& b, int32_t first);

    data::DataTable& table_;
    const int32_t count_;
    const int fields_;
    std::vector<bool> text_, number_;
    std::vector<Batch> batches_;
    // Guarded by mutex_: how many batches were filled and given back so far. Batch n goes in
    // buffer n % batches; it is filled only once batch n - batches has been given back.
    std::mutex mutex_;
    std::condition_variable filled_, freed_;
    int64_t filledCount_ = 0, freedCount_ = 0;
    std::atomic<bool> stop_{false};  // ends the reading; set under mutex_
    // The consumer's side: the batch it reads from (taken_ counts the batches taken before).
    Batch* current_ = nullptr;
    int64_t taken_ = 0;
    std::thread thread_;
};

}  // namespace orva::plix
