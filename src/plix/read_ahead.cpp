/*
 * Runs a producer and a consumer over a fixed ring of batches. The constructor sizes the buffers
 * and starts a thread in Read, which waits for a free buffer, has Fill copy the cells into it and
 * counts it as filled. Next waits on that count, hands out pointers into the batch and counts the
 * buffer as freed once the caller moves past it. Batch contents are used without the lock, because
 * the two counts decide which side owns a buffer. A read failure travels inside its batch, behind
 * the records read before it.
 */
#include "plix/read_ahead.h"

#include <algorithm>
#include <system_error>

#include "data/record_store.h"

namespace orva::plix {
namespace {

// Records of a batch and batches in use: enough to keep both threads busy, small enough to
// stay in the caches.
constexpr int32_t kBatchRecords = 1024;
constexpr int kBatches = 4;

}  // namespace

ReadAhead::ReadAhead(data::DataTable& table, int32_t count, std::vector<bool> numbers)
    : table_(table), count_(count), fields_(table.fieldCount()), number_(std::move(numbers)) {
    const auto n = static_cast<size_t>(fields_);
    text_.assign(n, false);
    number_.resize(n, false);
    for (int f = 0; f < fields_; ++f) {
        const auto i = static_cast<size_t>(f);
        text_[i] = table.fields()[f].type == data::kText;
        // Number fields are read as numbers whatever the caller asked for.
        if (!text_[i]) number_[i] = true;
    }
    batches_.resize(kBatches);
    for (Batch& b : batches_) {
        b.texts.resize(n * kBatchRecords);
        b.numbers.resize(n * kBatchRecords);
    }
    if (count_ <= 0) return;
    try {
        thread_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
        // No thread: running() says so and the caller reads the table itself.
    }
}

ReadAhead::~ReadAhead() {
    {
        // Setting the flag under the mutex keeps it from falling between the reader's check and
        // its wait, which would lose the wake-up and hang the join.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    freed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ReadAhead::Read() {
    int32_t first = 0;
    for (int64_t n = 0; first < count_; ++n) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Batch 4 shares buffer 0 with batch 0, so it waits until freedCount_ reaches 1.
            freed_.wait(lock, [&] { return stop_ || n - freedCount_ < kBatches; });
            if (stop_) return;
        }
        Batch& b = batches_[static_cast<size_t>(n % kBatches)];
        const bool ok = Fill(b, first);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A failed batch is counted too, or Next would wait for it forever.
            ++filledCount_;
        }
        filled_.notify_one();
        if (!ok) return;
        first += b.count;
    }
}

bool ReadAhead::Fill(Batch& b, int32_t first) {
    b.first = first;
    b.count = 0;
    b.failed = false;
    // Limiting the step to the records left before adding keeps the sum from overflowing near the
    // top of int32_t.
    const int32_t end = std::min(count_, first + std::min(kBatchRecords, count_ - first));
    for (int32_t r = first; r < end; ++r) {
        if (stop_.load(std::memory_order_relaxed)) return false;
        const size_t at = static_cast<size_t>(r - first) * static_cast<size_t>(fields_);
        for (int f = 0; f < fields_; ++f) {
            const auto i = static_cast<size_t>(f);
            bool ok;
            if (text_[i]) {
                std::string& text = b.texts[at + i];
                ok = table_.getText(r, f, text);
                if (ok && number_[i]) b.numbers[at + i] = data::TextNumber(table_.fields()[f], text);
            } else {
                ok = table_.getNumber(r, f, b.numbers[at + i]);
            }
            if (!ok) {
                b.failed = true;
                b.error = table_.lastError();
                return false;
            }
        }
        ++b.count;
    }
    return true;
}

bool ReadAhead::Next(int32_t r, Row& row, std::string& error) {
    while (!current_ || r >= current_->first + current_->count) {
        if (current_) {
            // The failed batch stays current, so asking again gives the same error.
            if (current_->failed) {
                error = current_->error;
                return false;
            }
            current_ = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++freedCount_;
            }
            freed_.notify_one();
        }
        // This must precede the wait, since no batch follows the last record.
        if (r >= count_ || !running()) {
            error = "no such record";
            return false;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            filled_.wait(lock, [&] { return filledCount_ > taken_; });
        }
        current_ = &batches_[static_cast<size_t>(taken_ % kBatches)];
        ++taken_;
    }
    if (r < current_->first) {
        error = "records are read in order";
        return false;
    }
    // Cells lie record by record: with 3 fields and a batch starting at 1024, record 1026 begins
    // at cell 6.
    const size_t at = static_cast<size_t>(r - current_->first) * static_cast<size_t>(fields_);
    row.texts = current_->texts.data() + at;
    row.numbers = current_->numbers.data() + at;
    return true;
}

}  // namespace orva::plix
