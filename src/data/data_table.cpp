/*
 * Presents the records of an opened file (the base store) and of an editable work store as one
 * table. An ordered list of pieces maps runs of table records to runs of records in either store,
 * so inserting and deleting rearrange pieces and leave the base records alone; a base record is
 * copied to the work store before its first edit. Two index lists translate table fields to each
 * store's own fields. Saving passes every cell to a new file store, in parallel pieces where
 * possible, and the target is replaced only once that store is complete.
 */
#include "data/data_table.h"

#include <algorithm>
#include <limits>
#include <new>

#include "common/buffered_file.h"
#include "common/display_format.h"
#include "common/parallel.h"
#include "common/safe_save.h"
#include "common/temp_file.h"
#include "data/file_numbers.h"
#include "data/mfd_store.h"
#include "data/table_file_writer.h"
#include "data/text_store.h"
#include "data/work_store.h"

namespace orva::data {

DataTable::~DataTable() = default;

// The opened store, or null with the reason in why, goes to fromStore, which deals with success
// and failure alike. Progress is reported for delimited text only.
std::unique_ptr<DataTable> DataTable::openFile(const FileSpec& where, std::string* error,
                                               common::Progress* progress) {
    std::string why;
    // What a save killed in this folder left behind goes now.
    common::RemoveStaleSaveFiles(common::FolderOf(where.path));
    std::unique_ptr<RecordStore> store;
    if (where.kind == kMfdFile) {
        store = MfdStore::Open(where.path, &why);
    } else if (where.kind == kTextFile) {
        store = TextStore::Open(where.path, where.format, &why, progress, where.utf8WhenItIs);
    } else {
        why = "the file is of no kind a table reads";
    }
    return fromStore(std::move(store), why, error);
}

std::unique_ptr<DataTable> DataTable::openFirstBytes(const std::string& path, const TextFormat& format,
                                                     int64_t bytes, std::string* error) {
    std::string why;
    std::unique_ptr<RecordStore> store = TextStore::OpenFirst(path, format, bytes, &why, nullptr);
    return fromStore(std::move(store), why, error);
}

// Takes ownership of the store. A null store and one with an unusable field count end the same
// way: null is returned and the reason goes to error, which may be null and is not touched on
// success.
std::unique_ptr<DataTable> DataTable::fromStore(std::unique_ptr<RecordStore> store, std::string why,
                                                std::string* error) {
    if (store && (store->fields().count() < 1 || store->fields().count() > kMaxFields)) {
        store.reset();
        why = "the file has no fields or more than 32";
    }
    if (!store) {
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<DataTable> t(new DataTable());
    t->fields_ = store->fields();
    // Table and file fields start out in the same places. The work index stays -1, meaning "not in
    // that store", until EnsureWork creates the work store.
    for (int i = 0; i < t->fields_.count(); ++i) {
        t->baseIndex_.push_back(i);
        t->workIndex_.push_back(-1);
    }
    t->comment_ = store->comment();
    if (auto* text = dynamic_cast<TextStore*>(store.get())) t->nameChanges_ = text->nameChanges();
    t->count_ = store->recordCount();
    // One piece covers the whole file: store 1 (the base), first table record 0, first store
    // record 0, all records. An empty file gets no piece, because a piece never has a count of
    // zero.
    if (t->count_ > 0) t->pieces_.push_back({1, 0, 0, t->count_});
    t->base_ = std::move(store);
    return t;
}

// The new table has neither store; the first inserted record creates the work store. Null is
// returned when the field count is outside 1 to kMaxFields.
std::unique_ptr<DataTable> DataTable::createTable(const FieldList& fields) {
    if (fields.count() < 1 || fields.count() > kMaxFields) return nullptr;
    std::unique_ptr<DataTable> t(new DataTable());
    t->fields_ = fields;
    t->baseIndex_.assign(static_cast<size_t>(fields.count()), -1);
    t->workIndex_.assign(static_cast<size_t>(fields.count()), -1);
    return t;
}

// Only the field list is taken over, not the records or the comment.
std::unique_ptr<DataTable> DataTable::createLike(const DataTable& table) {
    return createTable(table.fields_);
}

int DataTable::latitudeField() const {
    for (int i = 0; i < fields_.count(); ++i)
        if (IsLatitudeName(fields_[i].name)) return i;
    return -1;
}

int DataTable::longitudeField() const {
    for (int i = 0; i < fields_.count(); ++i)
        if (IsLongitudeName(fields_[i].name)) return i;
    return -1;
}

// The type is fixed because values already stored keep the form of the old type. All checks come
// before the first change, so a refused definition leaves the table as it was.
bool DataTable::setFieldDef(int f, const FieldDef& def) {
    if (f < 0 || f >= fields_.count()) return Fail("no such field");
    if (def.type != fields_.type(f)) return Fail("the type of a field cannot change");
    FieldError why;
    if (!fields_.set(f, def, &why)) return Fail(std::string("the field ") + FieldErrorText(why));
    // The stores' lists keep the table's names.
    const FieldDef& now = fields_[f];
    // A negative index means that store has no such field and needs no rename.
    size_t i = static_cast<size_t>(f);
    if (work_ && workIndex_[i] >= 0) work_->renameField(workIndex_[i], now.name, now.tag);
    if (base_ && baseIndex_[i] >= 0) base_->renameField(baseIndex_[i], now.name, now.tag);
    return true;
}

// order[i] is the present position of the field that moves to position i. No record is touched,
// only the index lists follow: with fields A, B, C and order {2, 0, 1} the table shows C, A, B,
// and a base index of {0, 1, 2} becomes {2, 0, 1}.
bool DataTable::reorderFields(const std::vector<int>& order) {
    int n = fields_.count();
    if (static_cast<int>(order.size()) != n) return Fail("the order must name every field");
    // With exactly n entries, all in range and none repeated, the order must be a permutation, so
    // no field can be lost.
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int o : order) {
        if (o < 0 || o >= n || seen[static_cast<size_t>(o)])
            return Fail("the order must name every field once");
        seen[static_cast<size_t>(o)] = true;
    }
    FieldList list;
    std::vector<int> work, base;
    for (int o : order) {
        list.add(fields_[o]);
        work.push_back(workIndex_[static_cast<size_t>(o)]);
        base.push_back(baseIndex_[static_cast<size_t>(o)]);
    }
    fields_ = std::move(list);
    workIndex_ = std::move(work);
    baseIndex_ = std::move(base);
    return true;
}

// The format the base file was read with wins over the process-wide default.
TextFormat DataTable::getTextFormat() const {
    if (base_ && base_->textFormat()) return *base_->textFormat();
    return GetDataDefaults().text;
}

// Answers the index of the piece that holds record r. The list must not be empty and r must lie in
// 0 to count_ - 1. The piece found last and its two neighbours are tried first, so walking through
// the records seldom needs the binary search.
size_t DataTable::Find(int32_t r) {
    size_t n = pieces_.size();
    // The list may have shrunk since the hint was set.
    if (hint_ >= n) hint_ = n - 1;
    auto within = [&](size_t i) {
        const Piece& p = pieces_[i];
        return r >= p.firstRecord && r - p.firstRecord < p.count;
    };
    if (within(hint_)) return hint_;
    if (hint_ + 1 < n && within(hint_ + 1)) return ++hint_;
    if (hint_ > 0 && within(hint_ - 1)) return --hint_;
    // Finds the first piece that starts after r and steps back one: with pieces starting at 0, 10
    // and 25, record 12 gives index 2 and so piece 1.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), r,
                               [](int32_t v, const Piece& p) { return v < p.firstRecord; });
    hint_ = static_cast<size_t>(it - pieces_.begin()) - 1;
    return hint_;
}

// Answers the text store only while record k and field f of the table are still record k and field
// f of the file, so that whole lines may stand for table records. A moved field, or a record
// edited, inserted or deleted, gives null.
TextStore* DataTable::plainTextStore() {
    auto* text = dynamic_cast<TextStore*>(base_.get());
    if (!text || text->recordCount() != count_ || text->fields().count() != fields_.count())
        return nullptr;
    if (count_ > 0 && (pieces_.size() != 1 || pieces_[0].store != 1 || pieces_[0].firstStore != 0))
        return nullptr;
    for (int f = 0; f < fields_.count(); ++f)
        if (baseIndex_[static_cast<size_t>(f)] != f) return nullptr;
    return text;
}

RecordStore* DataTable::StoreOf(const Piece& p) const {
    return p.store == 0 ? static_cast<RecordStore*>(work_.get()) : base_.get();
}

// Creates the work store at the first need; later calls do nothing. It gets the fields in their
// present order, hence the identity index, which reorderFields permutes from then on.
bool DataTable::EnsureWork() {
    if (work_) return true;
    std::string why;
    work_ = WorkStore::Create(fields_, &why);
    if (!work_) return Fail(why);
    for (int i = 0; i < fields_.count(); ++i) workIndex_[static_cast<size_t>(i)] = i;
    return true;
}

// Inserts n undefined records before record at, or appends them when at equals count_. For
// example, 2 records inserted at 4 into 10 base records, with an empty work store, turn {1,0,0,10}
// into {1,0,0,4}, {0,4,0,2}, {1,6,4,6}, each piece being store, first table record, first store
// record and count.
bool DataTable::insertRecords(int32_t at, int32_t n) {
    if (at < 0 || at > count_ || n < 0) return Fail("no such record");
    if (n == 0) return true;
    // Compared by subtraction because count_ + n itself could overflow.
    if (n > std::numeric_limits<int32_t>::max() - count_) return Fail("the table is full");
    if (!EnsureWork()) return false;
    // The new records will start here in the work store, so the count is read before they are
    // appended. A failed append returns while pieces and count are still unchanged.
    int32_t s = work_->recordCount();
    if (!work_->AppendUndefined(n)) return Fail(work_->error());
    size_t P = at < count_ ? Find(at) : pieces_.size();
    size_t next;  // the first piece whose records move up
    if (P > 0 && pieces_[P - 1].store == 0 &&
        pieces_[P - 1].firstRecord + pieces_[P - 1].count == at &&
        pieces_[P - 1].firstStore + pieces_[P - 1].count == s) {
        // The piece in front ends at this record and also at the old end of the work store, so it
        // simply grows. Appending record by record therefore keeps one piece instead of one for
        // each record.
        pieces_[P - 1].count += n;
        hint_ = P - 1;
        next = P;
    } else {
        // The position falls inside a piece: its front part becomes a piece of its own and p keeps
        // the rest. The reference p must not be used after the insert below, which may move the
        // elements.
        if (P < pieces_.size() && pieces_[P].firstRecord < at) {
            Piece& p = pieces_[P];
            int32_t before = at - p.firstRecord;
            Piece head{p.store, p.firstRecord, p.firstStore, before};
            p.firstRecord = at;
            p.firstStore += before;
            p.count -= before;
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(P), head);
            ++P;
        }
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(P), Piece{0, at, s, n});
        hint_ = P;
        next = P + 1;
    }
    // Every piece behind the new records starts n records later.
    for (size_t i = next; i < pieces_.size(); ++i) pieces_[i].firstRecord += n;
    count_ += n;
    return true;
}

// Takes records out of the piece list only; their data stays in the stores. A count reaching past
// the end is cut to what is there, which also keeps at + n from overflowing.
bool DataTable::deleteRecords(int32_t at, int32_t n) {
    if (at < 0 || at >= count_ || n < 0) return Fail("no such record");
    n = std::min(n, count_ - at);
    if (n == 0) return true;
    int32_t e = at + n - 1;
    size_t i = Find(at);
    while (i < pieces_.size()) {
        Piece& p = pieces_[i];
        int32_t start = p.firstRecord, end = p.firstRecord + p.count - 1;
        if (start > e) {
            p.firstRecord -= n;
            ++i;
        } else if (start < at && end > e) {
            // The deleted range lies inside this piece. The tail still begins with the deleted
            // records, and the next turn of the loop trims them off: deleting 3 at 4 from
            // {1,0,0,10} gives {1,0,0,4} and {1,4,4,6}, then the tail becomes {1,4,7,3}.
            Piece tail{p.store, at, p.firstStore + (at - start), end - at + 1};
            p.count = at - start;
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            ++i;
        } else if (start < at) {
            p.count = at - start;
            ++i;
        } else if (end <= e) {
            // The index stays put because the next piece slides into this place.
            pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // Only the front of this piece is deleted, so its remainder starts at the gap.
            int32_t drop = e - start + 1;
            p.firstStore += drop;
            p.count -= drop;
            p.firstRecord = at;
            ++i;
        }
    }
    count_ -= n;
    // The pieces on both sides of the gap may now continue one another.
    if (at < count_) {
        // Rejoins halves that an insertion had split. Deleting the inserted record from {1,0,0,4},
        // {0,4,0,1}, {1,5,4,6} leaves two base pieces where 0 + 4 equals 4, so they become
        // {1,0,0,10} again. plainTextStore relies on this to recognise an unchanged file.
        size_t j = Find(at);
        if (j > 0) {
            Piece& a = pieces_[j - 1];
            const Piece& b = pieces_[j];
            if (a.store == b.store && a.firstStore + a.count == b.firstStore) {
                a.count += b.count;
                pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
    // The hint must not point past the end, and Find may not be called without pieces.
    hint_ = pieces_.empty() ? 0 : (at < count_ ? Find(at) : pieces_.size() - 1);
    return true;
}

// Reads a cell as a number, converting the text of a text field with TextNumber. Reading is not
// free of side effects: it moves hint_ and may overwrite scratch_ and error_, so two threads must
// not read through one table.
bool DataTable::getNumber(int32_t r, int f, double& value) {
    if (r < 0 || r >= count_ || f < 0 || f >= fields_.count()) return Fail("no such cell");
    const Piece& p = pieces_[Find(r)];
    RecordStore* store = StoreOf(p);
    // Each store has its own field order, so the index list must match the piece's store.
    int sf = (p.store == 0 ? workIndex_ : baseIndex_)[static_cast<size_t>(f)];
    if (!store || sf < 0) return Fail("the store lacks the field");
    int32_t sr = p.firstStore + (r - p.firstRecord);
    const FieldDef& def = fields_[f];
    if (def.type == kText) {
        if (!store->GetText(sr, sf, scratch_)) return ReadFail(r, *store);
        value = TextNumber(def, scratch_);
        return true;
    }
    if (!store->GetNumber(sr, sf, value)) return ReadFail(r, *store);
    return true;
}

// The capacity counts one byte beyond the text, as for a terminated buffer: with 10, a text of 9
// bytes passes and one of 10 bytes is cut with a limit of 9. A capacity of 0 succeeds with an
// empty text before the cell is even checked.
bool DataTable::getText(int32_t r, int f, std::string& out, size_t capacity) {
    out.clear();
    if (capacity == 0) return true;
    if (r < 0 || r >= count_ || f < 0 || f >= fields_.count()) return Fail("no such cell");
    const FieldDef& def = fields_[f];
    if (def.type == kText) {
        const Piece& p = pieces_[Find(r)];
        RecordStore* store = StoreOf(p);
        int sf = (p.store == 0 ? workIndex_ : baseIndex_)[static_cast<size_t>(f)];
        if (!store || sf < 0) return Fail("the store lacks the field");
        if (!store->GetText(p.firstStore + (r - p.firstRecord), sf, out))
            return ReadFail(r, *store);
        if (out.size() >= capacity) out.resize(CutChars(out, capacity - 1).size());
        return true;
    }
    double v;
    if (!getNumber(r, f, v)) return false;
    NumberText(def, v, out, capacity);
    return true;
}

// Makes sure record r lies in the work store and answers its piece. Both setters call it before
// they write, and must use the piece index it gives, since the list may have been rearranged.
bool DataTable::MakeWritable(int32_t r, size_t& piece) {
    piece = Find(r);
    if (pieces_[piece].store == 0) return true;
    // Copy on write: read the whole base record before it is replaced, so a failed read
    // changes nothing.
    const Piece p = pieces_[piece];
    // p is a copy, not a reference, because the delete and insert below change the list it came
    // from.
    int32_t sr = p.firstStore + (r - p.firstRecord);
    int n = fields_.count();
    std::vector<double> numbers(static_cast<size_t>(n), kUndefined);
    std::vector<std::string> texts(static_cast<size_t>(n));
    for (int f = 0; f < n; ++f) {
        int bf = baseIndex_[static_cast<size_t>(f)];
        if (bf < 0) continue;
        bool ok = fields_.type(f) == kText
                      ? base_->GetText(sr, bf, texts[static_cast<size_t>(f)])
                      : base_->GetNumber(sr, bf, numbers[static_cast<size_t>(f)]);
        if (!ok) return ReadFail(r, *base_);
    }
    // Done before the delete, so that a work store that cannot be created leaves the base record
    // in place.
    if (!EnsureWork()) return false;
    // Swaps the base record for a fresh work record with the same number. When neighbours are
    // edited in ascending order, insertRecords extends the previous work piece, so the list stays
    // short.
    if (!deleteRecords(r, 1) || !insertRecords(r, 1)) return false;
    piece = Find(r);
    const Piece& w = pieces_[piece];
    int32_t wr = w.firstStore + (r - w.firstRecord);
    for (int f = 0; f < n; ++f) {
        // A field the base lacks has nothing to copy and keeps the undefined value it got from the
        // insertion.
        if (baseIndex_[static_cast<size_t>(f)] < 0) continue;
        int wf = workIndex_[static_cast<size_t>(f)];
        bool ok = fields_.type(f) == kText
                      ? work_->SetText(wr, wf, texts[static_cast<size_t>(f)])
                      : work_->SetNumber(wr, wf, numbers[static_cast<size_t>(f)]);
        if (!ok) return Fail(work_->error());
    }
    return true;
}

// A record number equal to count_ appends a record first. A number set in a text field is stored
// as the text NumberText makes of it.
bool DataTable::setNumber(int32_t r, int f, double value) {
    if (r < 0 || r > count_ || f < 0 || f >= fields_.count()) return Fail("no such cell");
    if (r == count_ && !insertRecords(r, 1)) return false;
    size_t piece;
    if (!MakeWritable(r, piece)) return false;
    const Piece& p = pieces_[piece];
    int32_t wr = p.firstStore + (r - p.firstRecord);
    int wf = workIndex_[static_cast<size_t>(f)];
    const FieldDef& def = fields_[f];
    if (def.type == kText) {
        std::string text;
        NumberText(def, value, text);
        if (!work_->SetText(wr, wf, text)) return Fail(work_->error());
        return true;
    }
    if (!work_->SetNumber(wr, wf, value)) return Fail(work_->error());
    return true;
}

bool DataTable::setText(int32_t r, int f, std::string_view text) {
    if (r < 0 || r > count_ || f < 0 || f >= fields_.count()) return Fail("no such cell");
    const FieldDef& def = fields_[f];
    if (def.type != kText) {
        // setNumber also appends the record when r equals count_, so this must come before the
        // insertion below.
        return setNumber(r, f, TextNumber(def, text));
    }
    if (r == count_ && !insertRecords(r, 1)) return false;
    size_t piece;
    if (!MakeWritable(r, piece)) return false;
    const Piece& p = pieces_[piece];
    // Stored whole: a file that cannot hold the value refuses it when it is saved.
    if (!work_->SetText(p.firstStore + (r - p.firstRecord), workIndex_[static_cast<size_t>(f)],
                        text))
        return Fail(work_->error());
    return true;
}

// Words the report for the user. The place is read from two numbers: a record of 0 or more means a
// cell, otherwise a field of 0 or more means its name or tag, otherwise it is the comment. Records
// count from 0 inside and from 1 in the text.
std::string DescribeUnrepresentable(const SaveReport& r) {
    std::string text = std::to_string(r.unrepresentable) +
                       (r.unrepresentable == 1 ? " character cannot" : " characters cannot") +
                       " be stored in this file's character set (the first ";
    if (r.firstRecord >= 0)
        text += "in record " + std::to_string(r.firstRecord + 1) + ", field " + r.firstFieldName;
    else if (r.firstField >= 0)
        text += "in the name or tag of field " + r.firstFieldName;
    else
        text += "in the comment";
    return text + ")";
}

// The flag selects the tense, so the same report serves before and after a save. Three rounded
// numbers, the first in record index 4, read "3 numbers were written rounded to their display
// format (first: record 5, ...)".
std::string DescribeRounded(const SaveReport& r, bool written) {
    std::string where = "record " + std::to_string(r.firstRoundedRecord + 1) + ", field " +
                        r.firstRoundedFieldName;
    if (r.rounded == 1)
        return std::string(written ? "1 number was" : "1 number will be") +
               " written rounded to its display format (" + where + ")";
    return std::to_string(r.rounded) + (written ? " numbers were" : " numbers will be") +
           " written rounded to their display format (first: " + where + ")";
}

SaveReport ReportOfStore(const RecordStore& out, const FieldList& fields, int kind,
                         const FileNumbers* numbers) {
    SaveReport report;
    if (numbers && numbers->rounded() > 0) {
        report.rounded = numbers->rounded();
        report.firstRoundedRecord = numbers->firstRecord();
        // The field numbers are checked before they are used as indexes, since they may be
        // negative when there is no field to name.
        if (numbers->firstField() >= 0 && numbers->firstField() < fields.count())
            report.firstRoundedFieldName = fields[numbers->firstField()].name;
    }
    report.unrepresentable = out.unrepresentable();
    report.firstRecord = out.firstUnrepresentableRecord();
    report.firstField = out.firstUnrepresentableField();
    if (report.firstField >= 0 && report.firstField < fields.count())
        report.firstFieldName = fields[report.firstField].name;
    // UTF-8 can hold every Unicode character, so it is offered whenever a text file's character
    // set fell short.
    if (report.unrepresentable > 0 && kind == kTextFile) report.suggestedCharSet = kCharSetUtf8;
    return report;
}

// Writes table record r as record at of out; the two differ when out is a piece whose records
// count from 0. The type of the output field decides how a value travels. On failure sourceFailed
// tells a value that could not be read from one that could not be written.
bool DataTable::CopyRecord(RecordStore& out, FileNumbers& numbers, int32_t r, int32_t at,
                           std::string& text, std::string& why, bool& sourceFailed) {
    const FieldList& outFields = out.fields();
    // A value the table cannot read is the fault of the file it reads, which is named.
    auto readFailed = [&] {
        const std::string& source = base_ ? base_->path() : std::string();
        why = source.empty() ? error_ : source + ": " + error_;
        sourceFailed = true;
        return false;
    };
    for (int f = 0; f < outFields.count(); ++f) {
        bool ok;
        if (outFields.type(f) == kText && fields_.type(f) != kText) {
            // A number field of a text file.
            double v;
            if (!getNumber(r, f, v)) return readFailed();
            // Formats the number for the file and gives the counter its record and field, from
            // which the rounding report is made.
            numbers.Text(fields_[f], v, r, f, text);
            ok = out.SetText(at, f, text);
        } else if (outFields.type(f) == kText) {
            if (!getText(r, f, text)) return readFailed();
            ok = out.SetText(at, f, text);
        } else {
            double v;
            if (!getNumber(r, f, v)) return readFailed();
            ok = out.SetNumber(at, f, v);
        }
        if (!ok) {
            why = "record " + std::to_string(r + 1) + ", field " + fields_[f].name + ": " +
                  out.error();
            return false;
        }
    }
    return true;
}

// A second table over the same base file with its own reader, hint and scratch text, for use on
// another thread. A table that has a work store gives null, even if no piece refers to that store
// any more.
std::unique_ptr<DataTable> DataTable::ReaderCopy() const {
    if (work_ || !base_) return nullptr;
    std::unique_ptr<RecordStore> store = base_->NewReader();
    if (!store) return nullptr;
    std::unique_ptr<DataTable> t(new DataTable());
    t->comment_ = comment_;
    t->fields_ = fields_;
    t->workIndex_ = workIndex_;
    t->baseIndex_ = baseIndex_;
    t->count_ = count_;
    t->pieces_ = pieces_;
    t->base_ = std::move(store);
    return t;
}

// Writes the records in blocks built on worker threads and appended to out in order by the calling
// thread. Returning true with handled false means nothing was written and the caller must copy the
// records itself. Once handled is true the result is final, good or bad.
bool DataTable::WriteInPieces(RecordStore& out, FileNumbers& numbers, common::Progress& progress,
                              std::string& why, bool& sourceFailed, bool& handled) {
    handled = false;
    constexpr int32_t kPiece = 8192;
    // Rounded up: 20000 records make 3 pieces, the last with 3616 records.
    const int64_t pieces = (static_cast<int64_t>(count_) + kPiece - 1) / kPiece;
    if (pieces < 2 || work_ || !base_) return true;
    // At most 8: more add little and each holds pieces in memory.
    const int threads = static_cast<int>(std::min<int64_t>(std::min(common::UsefulThreads(), 8), pieces));
    // The piece made here only tests whether out can be built in pieces, and is dropped at once.
    if (threads < 2 || !out.NewPiece()) return true;
    common::WorkerPool pool(threads);
    std::vector<std::unique_ptr<DataTable>> readers;
    for (int w = 0; w < pool.Threads(); ++w) {
        readers.push_back(ReaderCopy());
        if (!readers.back()) return true;
    }
    handled = true;
    struct Piece {
        std::unique_ptr<RecordStore> store;
        FileNumbers numbers;
        std::string why, text;
        bool failed = false, sourceFailed = false;
        RecordSpan lines;
    };
    // From a plain text file every field is text: each record's line is read with the piece's
    // and split once, its fields' texts what the cells would give.
    std::vector<int> every(static_cast<size_t>(fields_.count()));
    for (int f = 0; f < fields_.count(); ++f) every[static_cast<size_t>(f)] = f;
    const FieldList& outFields = out.fields();
    // Whole lines can be used only if no field needs converting to or from a number.
    bool allText = true;
    for (int f = 0; f < fields_.count(); ++f)
        allText = allText && fields_.type(f) == kText && outFields.type(f) == kText;
    constexpr int64_t kPieceLineBytes = 16 << 20;
    const bool exact = numbers.exact();
    auto work = [&](int64_t i, Piece& p, int worker) {
        DataTable& from = *readers[static_cast<size_t>(worker)];
        const int32_t first = static_cast<int32_t>(i * kPiece);
        const int32_t count = std::min(kPiece, count_ - first);
        // The counter and flags are set afresh for each block, so nothing from an earlier one can
        // remain in the slot.
        p.numbers = FileNumbers(exact);
        p.failed = p.sourceFailed = false;
        try {
            p.store = out.NewPiece();
            if (!p.store) throw std::bad_alloc();
            TextStore* text = allText ? from.plainTextStore() : nullptr;
            // Lines that cannot be read in one piece are read cell by cell, which also says
            // which record failed and why.
            int32_t k = 0;
            // If the lines cannot be had, k stays 0 and the cell loop below copies the whole
            // block.
            if (text && text->ReadRecords(first, count, kPieceLineBytes, p.lines) &&
                p.lines.count() == count) {
                LineFields split(text->delimiterByte(), text->qualifierByte(), text->charSet(), every);
                for (; k < count; ++k) {
                    split.Split(p.lines.text(k));
                    int f = 0;
                    while (f < fields_.count() && p.store->SetText(k, f, split.text(size_t(f)))) ++f;
                    if (f < fields_.count()) {
                        p.why = "record " + std::to_string(first + k + 1) + ", field " +
                                fields_[f].name + ": " + p.store->error();
                        p.failed = true;
                        break;
                    }
                }
            }
            // A long line read for nothing goes before the cells are read.
            if (k < count) std::vector<char>().swap(p.lines.bytes);
            // Does nothing after the line path has finished the block, and does not retry a record
            // that path failed to store.
            for (; !p.failed && k < count; ++k) {
                if (!from.CopyRecord(*p.store, p.numbers, first + k, k, p.text, p.why,
                                     p.sourceFailed))
                    p.failed = true;
            }
        } catch (const std::bad_alloc&) {
            // Turned into an ordinary failed piece, so the calling thread can report it like any
            // other failure.
            p.failed = true;
            p.why = "out of memory";
        }
        // A failed block also answers true; the failure travels in p.failed and is seen when that
        // block's turn comes, so the earliest failing block is the one reported.
        return true;
    };
    common::OrderedPipeline<Piece> pipeline(pieces, nullptr, work,
                                            common::PipelinePlan{&pool, true, 0});
    while (Piece* p = pipeline.Next()) {
        const int32_t first = static_cast<int32_t>(pipeline.Index() * kPiece);
        if (p->failed) {
            why = p->why;
            sourceFailed = p->sourceFailed;
            return false;
        }
        int32_t failedRecord;
        int failedField;
        // The failed record is counted within the piece, and a negative one means no single record
        // is to blame. Record 5 of the second piece is reported as 8192 + 5 + 1 = 8198.
        if (!out.AppendPiece(*p->store, failedRecord, failedField)) {
            why = failedRecord < 0 ? out.error()
                                   : "record " + std::to_string(first + failedRecord + 1) +
                                         ", field " + fields_[failedField].name + ": " +
                                         out.error();
            return false;
        }
        numbers.Add(p->numbers);
        // Frees the block's data before waiting for the next one.
        p->store.reset();
        if (!progress.step(first)) {
            why = "cancelled";
            return false;
        }
    }
    if (pipeline.status() != common::PipelineCore::Status::kDone) {
        why = "the records cannot be written";
        return false;
    }
    return true;
}

// The one writer behind both checkSave and writeFile. It takes ownership of the file and fills
// report only after a successful close; a failure sets nothing there but sourceFailed.
bool DataTable::WriteAll(DataTable& t, const FileSpec& where,
                         std::unique_ptr<common::BufferedFile> file, SaveReport* report,
                         std::string& why, common::Progress* progress) {
    if (where.kind != kMfdFile && where.kind != kTextFile) {
        why = "the file is of no kind a table writes";
        return false;
    }
    std::unique_ptr<RecordStore> out =
        CreateFileStore(where, t.fields_, t.comment_, t.count_, std::move(file), why);
    if (!out) return false;

    auto& prog = common::OrNull(progress);
    prog.restart(t.count_);
    FileNumbers numbers(where.exactNumbers);
    bool sourceFailed = false, handled = false;
    auto failed = [&] {
        if (report && sourceFailed) report->sourceFailed = true;
        return false;
    };
    if (!t.WriteInPieces(*out, numbers, prog, why, sourceFailed, handled)) return failed();
    std::string text;
    for (int32_t r = 0; !handled && r < t.count_; ++r) {
        if (!t.CopyRecord(*out, numbers, r, r, text, why, sourceFailed)) return failed();
        // Progress is reported, and a cancel noticed, at record 0 and every 4096 records after it.
        if ((r & 0xFFF) == 0 && !prog.step(r)) {
            why = "cancelled";
            return false;
        }
    }
    // The answer is ignored: all records are written, so a cancel no longer counts here.
    prog.step(t.count_);
    if (!out->Close()) {
        why = out->error();
        return false;
    }
    if (report) *report = ReportOfStore(*out, t.fields_, where.kind, &numbers);
    return true;
}

// True means the file could be written, not that nothing is lost; the caller must look at the
// counts in report.
bool DataTable::checkSave(DataTable& table, const FileSpec& where, SaveReport& report,
                          std::string* error, common::Progress* progress) {
    // The same writer as the save, into an anonymous file beside the target that is dropped
    // afterwards: what it counts and refuses is exactly what the save would count and refuse.
    auto sink = common::OpenScratchFile("DS", common::BufferedFile::kDefaultBufferSize,
                                        common::FolderOf(where.path));
    // Stands only if the scratch file could not be opened; otherwise WriteAll puts its own reason
    // here.
    std::string why = "no temporary file can be made beside " + where.path;
    if (!sink || !WriteAll(table, where, std::move(sink), &report, why, progress)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

std::unique_ptr<DataTable> DataTable::saveToFile(std::unique_ptr<DataTable>& table,
                                                 const FileSpec& where, std::string* error,
                                                 common::Progress* progress) {
    return saveToFile(table, where, SaveOptions{}, nullptr, error, progress);
}

bool DataTable::writeFile(DataTable& table, const FileSpec& where, const SaveOptions& options,
                          SaveReport* report, std::string* error, common::Progress* progress) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (where.kind != kMfdFile && where.kind != kTextFile)
        return fail("the file is of no kind a table writes");
    // Always through the safe-save path: the target, which may be the very file the table
    // reads from, is replaced only by a complete new file that is on the disk. Until the
    // commit the new file has no name, so a refused or failed save leaves nothing behind.
    std::string why;
    auto save = common::SafeSave::Begin(where.path, "DS", &why);
    if (!save) return fail(why);
    // The refusal below needs the counts even when the caller wants no report.
    SaveReport local;
    SaveReport& r = report ? *report : local;
    if (!WriteAll(table, where, save->OpenAnother(), &r, why, progress)) return fail(why);
    // Must come before the commit, while the target still has its old content.
    if (options.refuseUnrepresentable && r.unrepresentable > 0)
        return fail(DescribeUnrepresentable(r) + "; nothing was written");
    if (!save->Commit(&why)) return fail(why);
    return true;
}

// Answers the table to go on with. On failure it returns null and the caller's table is still
// there; on success the caller's pointer is empty, whether the same table was handed back or a new
// one was opened from the saved file.
std::unique_ptr<DataTable> DataTable::saveToFile(std::unique_ptr<DataTable>& table,
                                                 const FileSpec& where, const SaveOptions& options,
                                                 SaveReport* report, std::string* error,
                                                 common::Progress* progress) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!table) return fail("there is no table");
    std::string why;
    if (!writeFile(*table, where, options, report, &why, progress)) return fail(why);
    if (options.keepTable) return std::move(table);
    // The old table keeps working until its successor exists (its files stay open even though
    // the target was replaced), so a failed reopen leaves the caller a usable table.
    auto reopened = openFile(where, &why, progress);
    if (!reopened) return fail("the file was saved but cannot be read back: " + why);
    table.reset();
    return reopened;
}
}  // namespace orva::data
