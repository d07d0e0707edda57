#pragma once
// The external record sorter: fixed-size records are added one by one, then read back by rank.
// Only one buffer of records is held in memory; the rest lives in "RYX" temporary files. Full
// blocks are sorted in memory and spilled as runs; the first read merges the runs into the
// sorted region of the file, which is then served through a window of the buffer.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orva::common {

// Answers of the comparison callback. Any other answer counts as kSortEqual.
enum SortOrder : int {
    kSortBefore = 1,  // the first record sorts before the second
    kSortEqual = 2,
    kSortAfter = 3,
    kSortAbort = 4,  // stop the sort: the comparison counts as equal and the sorter fails
};
using SorterCompare = int (*)(const void* first, const void* second, void* context);

// Codes kept by SorterLastError.
enum SorterError : int {
    kSorterOk = 0,
    kSorterBadArguments = 1,  // also a null record or destination
    kSorterNotASorter = 2,
    kSorterNoMemory = 3,
    kSorterNoMemoryForName = 4,
    kSorterNoMemoryForBuffer = 5,
    kSorterNoMemoryForRuns = 6,
    kSorterCannotCreate = 7,
    kSorterCannotClose = 8,
    kSorterIndexOutOfRange = 9,
    kSorterCannotReopen = 10,
    kSorterSeekFailed = 11,
    kSorterReadFailed = 12,
    kSorterWriteFailed = 13,
    kSorterShortMerge = -1,   // a run held fewer records than expected
    kSorterShortWindow = -2,  // the sorted region held fewer records than expected
};

struct Sorter;

constexpr std::size_t kSorterDefaultBuffer = 4u << 20;
constexpr int kSorterMaxRecordSize = 65535;

// Creates a sorter for records of recordSize bytes (1..65535). The sorted records are kept in
// fileName (created when missing, never truncated, nothing before baseOffset is touched), or in
// a new "RYX" temporary file when fileName is empty. bufferBytes bounds the memory of records
// (at least 16 records are held). Record size 0 or too large, no callback or a negative offset
// is error 1. nullptr on failure.
Sorter* SorterCreate(const std::string& fileName, int64_t baseOffset, int recordSize,
                     SorterCompare compare, void* context,
                     std::size_t bufferBytes = kSorterDefaultBuffer);
// Tells the sorter that its callback orders records exactly as the bytes [offset, offset +
// length) of each record compare as one unsigned number, most significant byte first; the
// sorter then compares those bytes itself, which is much faster. Set before the first add;
// false (error 1) when the bytes lie outside the record.
bool SorterSetKeyBytes(Sorter* sorter, int offset, int length);
// Copies one record into the sorter.
bool SorterAdd(Sorter* sorter, const void* record);
// Copies the record of sorted rank `index` (0-based) to destination. The first call after adding
// sorts what was added; reading in rank order (either direction) reads the file sequentially.
// An aborted comparison fails (the last error is then 0); so does every later call.
bool SorterGet(Sorter* sorter, int64_t index, void* destination);
// The number of records added so far.
int64_t SorterCount(const Sorter* sorter);
// The file that holds the sorted records. A file the sorter made itself is anonymous while
// the sorter lives (nothing is left if the program is killed): the name is where
// SorterDestroy without deleting puts it.
std::string SorterFilePath(const Sorter* sorter);
// Frees everything; with deleteFile the sorter's file is deleted, otherwise it is kept.
void SorterDestroy(Sorter* sorter, bool deleteFile);
// The last error of any sorter operation on this thread, cleared by reading it.
int SorterLastError();
// Why a write of the sorter failed ("the disk is full (/tmp)", …); empty when none did.
std::string SorterWriteFailure(const Sorter* sorter);

}  // namespace orva::common
