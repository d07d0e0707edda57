/*
 * Pins down the MFD file format from both sides: saved tables are compared with bytes put together
 * by hand, and hand-made files, some of them damaged, are opened and read. A file is an 8-byte
 * header followed by chunks: COMM for the comment, FLDS for 30-byte field records, DATA for
 * fixed-size records and TEXT for the strings, which a record reaches by an offset. Most tests go
 * through DataTable; MfdStore is also used directly to show that records are written in order and
 * up to the number announced. A refused save has to leave the old file and the table as they were.
 */
#include <gtest/gtest.h>

#include "data/data_table.h"
#include "data/mfd_store.h"
#include "data_test_util.h"

namespace orva::data {
namespace {

using test::Chunk;
using test::FieldRecord;
using test::MfdFile;
using test::U16;
using test::U32;

// Field formats come from process-wide defaults that other tests change, so they are reset before
// each test. GoogleTest makes a new fixture object for each test, so no directory carries over to
// the next one.
class MfdStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetDataDefaults(DataDefaults{}); }
    test::TempDir dir;
};

// Offsets and lengths of the sub-chunks of a file, in file order.
std::vector<std::pair<std::string, uint32_t>> ChunksOf(const std::string& bytes) {
    // Each pair is a chunk's four-byte id and the length of its data, without the 8 bytes of id
    // and length.
    std::vector<std::pair<std::string, uint32_t>> v;
    size_t pos = 8;
    while (pos + 8 <= bytes.size()) {
        uint32_t len = 0;
        // Lengths are little-endian. Going through unsigned char keeps a byte above 127 from being
        // sign-extended over the higher bytes.
        for (int i = 0; i < 4; ++i)
            len |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + 4 + i])) << (8 * i);
        v.emplace_back(bytes.substr(pos, 4), len);
        // Chunks follow each other without padding, even after an odd length such as the 13 bytes
        // of a COMM chunk below.
        pos += 8 + len;
    }
    return v;
}

// The three records hold Station 1, 2, 3; value 0, 1.25, 2.5; and label same, empty, same.
std::unique_ptr<DataTable> Sample(bool withText, std::string comment) {
    FieldList list;
    FieldDef a{"Station", "0123456789ABCDEF", kInt};
    FieldDef b{"value", "", kDouble};
    FieldDef c{"label", "t", kText};
    list.add(a);
    list.add(b);
    if (withText) list.add(c);
    auto t = DataTable::createTable(list);
    t->setComment(std::move(comment));
    for (int r = 0; r < 3; ++r) {
        t->setNumber(r, 0, r + 1);
        t->setNumber(r, 1, r * 1.25);
        if (withText) t->setText(r, 2, r == 1 ? "" : "same");
    }
    return t;
}

TEST_F(MfdStoreTest, RoundTripWithCommentTextsAndFullTags) {
    std::string path = dir / "a.mfd";
    auto t = Sample(true, "a \"comment\" \xC3\xA9");
    // The returned table has what the new file holds, so the checks below see what was stored and
    // not what was set.
    auto back = DataTable::saveToFile(t, {path, kMfdFile, {}});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->comment(), "a \"comment\" \xC3\xA9");
    EXPECT_EQ(back->fields()[0].tag, "0123456789ABCDEF");  // all 16 characters
    EXPECT_EQ(back->fields()[2].type, kText);
    ASSERT_EQ(back->recordCount(), 3);
    std::string s;
    double v;
    ASSERT_TRUE(back->getText(0, 2, s));
    EXPECT_EQ(s, "same");
    ASSERT_TRUE(back->getText(1, 2, s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(back->getNumber(2, 1, v));
    EXPECT_EQ(v, 2.5);

    std::string bytes = test::ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 4), "MFD ");
    EXPECT_EQ(bytes.substr(4, 4), U32(static_cast<uint32_t>(bytes.size() - 8)));
    auto chunks = ChunksOf(bytes);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, "COMM");
    // The accented letter takes one byte here; in UTF-8 the comment would be 14 bytes long.
    EXPECT_EQ(chunks[0].second, 13u);  // written in code page 1252
    EXPECT_EQ(chunks[1], (std::pair<std::string, uint32_t>{"FLDS", 90}));
    // A record is 2 bytes of kInt, 8 of kDouble and a 4-byte text offset.
    EXPECT_EQ(chunks[2],
              (std::pair<std::string, uint32_t>{"DATA", 3 * 14}));  // DATA ends where TEXT starts
    // A zero byte, then "same" twice: equal texts are stored twice, the empty one not at all.
    EXPECT_EQ(chunks[3], (std::pair<std::string, uint32_t>{"TEXT", 1 + 5 + 5}));
    EXPECT_NE(bytes.find(std::string("\0same\0same\0", 11)), std::string::npos);
}

// Every byte of a written file against one laid out by hand: chunk order and lengths, the
// 30-byte field records, little-endian values with the undefined markers, text offsets from
// the start of the text data.
TEST_F(MfdStoreTest, WrittenFileMatchesALayoutMadeByHand) {
    using test::F32;
    using test::F64;
    using test::I16;
    using test::I32;
    FieldList list;
    list.add(FieldDef{"Station12345", "0123456789ABCDEF", kInt});
    list.add(FieldDef{"l", "", kLong});
    list.add(FieldDef{"f", "", kFloat});
    list.add(FieldDef{"d", "", kDouble});
    list.add(FieldDef{"s", "\xC3\xA9", kText});
    auto t = DataTable::createTable(list);
    t->setComment("hi \xC3\xA9");
    const double u = kUndefined;
    struct Rec {
        double i, l, f, d;
        const char* s;
    } recs[] = {
        {7, -5, 0.5, 2.25, "ab"},
        {u, u, u, u, ""},
        {-32766, 2147483647, 1e31, -1e300, "x"},     // 1e31 is no float
        {1e5, 3.9, 1e30, 0, "ab"},                   // 1e5 is no int; equal texts stored twice
    };
    for (int r = 0; r < 4; ++r) {
        const Rec& c = recs[r];
        for (int f = 0; f < 4; ++f) ASSERT_TRUE(t->setNumber(r, f, (&c.i)[f]));
        ASSERT_TRUE(t->setText(r, 4, c.s));
    }
    std::string path = dir / "hand.mfd";
    ASSERT_TRUE(DataTable::saveToFile(t, {path, kMfdFile, {}}));

    // -32767, -2147483647, -1e38f and -1e308 are the undefined markers, used for undefined values
    // and for those out of range; 3.9 in a kLong field loses its fraction. The text offsets follow
    // from the lengths: 0 is the zero byte for empty texts, ab starts at 1, x at 1 + 3 = 4 and the
    // second ab at 4 + 2 = 6.
    std::string data = I16(7) + I32(-5) + F32(0.5f) + F64(2.25) + U32(1) +                    //
                       I16(-32767) + I32(-2147483647) + F32(-1e38f) + F64(-1e308) + U32(0) +  //
                       I16(-32766) + I32(2147483647) + F32(-1e38f) + F64(-1e300) + U32(4) +   //
                       I16(-32767) + I32(3) + F32(static_cast<float>(1e30)) + F64(0) + U32(6);
    std::string want =
        MfdFile(Chunk("COMM", "hi \xE9") +
                Chunk("FLDS", FieldRecord("Station12345", "0123456789ABCDEF", kInt) +
                                  FieldRecord("l", "", kLong) + FieldRecord("f", "", kFloat) +
                                  FieldRecord("d", "", kDouble) + FieldRecord("s", "\xE9", kText)) +
                Chunk("DATA", data) + Chunk("TEXT", std::string("\0ab\0x\0ab\0", 9)));
    EXPECT_EQ(test::ReadFile(path), want);
}

// An MFD text field holds one line of at most 255 characters of code page 1252. A value that
// does not fit is refused with its record and field before the target is touched; characters
// 1252 lacks are counted, and refused too when asked.
TEST_F(MfdStoreTest, ValuesATextFieldCannotHoldAreRefusedNotCut) {
    FieldList list;
    list.add(FieldDef{"id", "", kLong});
    list.add(FieldDef{"note", "", kText});
    std::string path = dir / "t.mfd";
    // An older file stands at the target, so that a refused save can be seen to leave it alone.
    test::WriteFile(path, "old");
    struct Case {
        std::string value;
        std::string error;
    } cases[] = {
        {std::string(256, 'x'), "record 2, field note: its text is 256 characters long; an MFD text field holds 255"},
        {"two\nlines", "record 2, field note: its text holds a line break, which an MFD text field cannot hold"},
        {"cr\r", "record 2, field note: its text holds a line break, which an MFD text field cannot hold"},
    };
    for (const auto& c : cases) {
        auto t = DataTable::createTable(list);
        // The first record is fine, so the message has to name the second; records are counted
        // from 0 in calls and from 1 in messages.
        ASSERT_TRUE(t->setText(0, 1, "fine"));
        ASSERT_TRUE(t->setText(1, 1, c.value));
        std::string error;
        SaveReport report;
        EXPECT_FALSE(DataTable::checkSave(*t, {path, kMfdFile, {}}, report, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(DataTable::saveToFile(t, {path, kMfdFile, {}}, &error));
        EXPECT_EQ(error, c.error);
        ASSERT_TRUE(t);  // the table is kept, the file untouched, nothing else left behind
        EXPECT_EQ(test::ReadFile(path), "old");
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"t.mfd"});
    }
    // 255 characters of 1252 fit, whatever their UTF-8 length.
    auto t = DataTable::createTable(list);
    // Grows to 510 bytes of UTF-8, which would break a limit counted in bytes.
    std::string full;
    for (int i = 0; i < 255; ++i) full += "\xC3\xA9";
    ASSERT_TRUE(t->setText(0, 1, full));
    ASSERT_TRUE(t->setText(1, 1, "\xCA\xA4 and \xE2\x82\xAC"));  // U+02A4 is not in 1252, the euro is
    ASSERT_TRUE(t->setText(2, 1, "\xF0\x9F\x8C\x8D?"));           // nor is the globe; "?" stays
    SaveReport report;
    std::string error;
    ASSERT_TRUE(DataTable::checkSave(*t, {path, kMfdFile, {}}, report, &error)) << error;
    // The two are U+02A4 and the globe, which counts once despite its 4 bytes. The question mark
    // that was in the text from the start is no replacement and is not counted.
    EXPECT_EQ(report.unrepresentable, 2);
    EXPECT_EQ(report.firstRecord, 1);
    EXPECT_EQ(report.firstField, 1);
    EXPECT_EQ(report.suggestedCharSet, 0);  // an MFD file has no other character set
    EXPECT_EQ(DescribeUnrepresentable(report),
              "2 characters cannot be stored in this file's character set (the first in record "
              "2, field note)");
    EXPECT_EQ(test::ReadFile(path), "old");  // the check writes nothing
    // With the option set, characters without a place in the code page stop the save; the default
    // options further down let it through and write a question mark instead.
    EXPECT_FALSE(DataTable::saveToFile(t, {path, kMfdFile, {}}, SaveOptions{true}, nullptr, &error));
    EXPECT_EQ(error, DescribeUnrepresentable(report) + "; nothing was written");
    EXPECT_EQ(test::ReadFile(path), "old");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"t.mfd"});
    auto back = DataTable::saveToFile(t, {path, kMfdFile, {}}, SaveOptions{}, &report, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(report.unrepresentable, 2);
    std::string s;
    ASSERT_TRUE(back->getText(0, 1, s));
    EXPECT_EQ(s, full);
    ASSERT_TRUE(back->getText(1, 1, s));
    EXPECT_EQ(s, "? and \xE2\x82\xAC");
}

TEST_F(MfdStoreTest, NoTextChunkWithoutTextFieldsAndNoCommentWhenEmpty) {
    std::string path = dir / "b.mfd";
    auto t = Sample(false, "");
    ASSERT_TRUE(DataTable::saveToFile(t, {path, kMfdFile, {}}));
    auto chunks = ChunksOf(test::ReadFile(path));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].first, "FLDS");
    EXPECT_EQ(chunks[1], (std::pair<std::string, uint32_t>{"DATA", 3 * 10}));
}

TEST_F(MfdStoreTest, DisplayFormatsAreNotStored) {
    std::string path = dir / "c.mfd";
    auto t = Sample(false, "");
    FieldDef d;
    t->getFieldDef(1, d);
    d.displayDecimals = 6;
    d.width = 40;
    ASSERT_TRUE(t->setFieldDef(1, d));
    auto back = DataTable::saveToFile(t, {path, kMfdFile, {}});
    ASSERT_TRUE(back);
    // The reopened field has the format that its name and type give, not the 6 decimals and the
    // width of 40.
    FieldDef want{"value", "", kDouble};
    setDefaultDisplayFormat(want);
    EXPECT_EQ(back->fields()[1], want);
}

TEST_F(MfdStoreTest, ForeignFilesReadTheSame) {
    // One record of 2 + 4 + 2 + 4 = 12 bytes. -32767 masked to 16 bits is 0x8001, the undefined
    // marker of a kInt field; the offsets 0 and 1 lead to the empty text and to first.
    std::string rec = U16(5) + U32(0) + U16(static_cast<unsigned>(-32767) & 0xFFFF) + U32(1);
    std::string fields = FieldRecord("abcdefghijkl", "tag", kInt) + FieldRecord("name", "", kText) +
                         FieldRecord("k", "", kInt) + FieldRecord("s2", "", kText);
    std::string text = std::string("\0first\0", 7);
    // Chunks in another order, unknown ones among them, a comment, and DATA with a spare byte.
    std::string file = MfdFile(Chunk("TEXT", text) + Chunk("XTRA", "whatever") +
                               Chunk("DATA", rec + rec + "\x01") + Chunk("COMM", "hi") +
                               Chunk("FLDS", fields) + Chunk("ZZZZ", ""));
    std::string path = dir / "foreign.mfd";
    test::WriteFile(path, file);
    std::string error;
    auto t = DataTable::openFile({path, kMfdFile, {}}, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->comment(), "hi");
    EXPECT_EQ(t->fields()[0].name, "abcdefghijk");  // 12 characters read as their first 11
    EXPECT_EQ(t->fields()[0].tag, "tag");
    EXPECT_EQ(t->recordCount(), 2);  // the spare byte makes no record
    double v;
    std::string s;
    ASSERT_TRUE(t->getNumber(1, 0, v));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(t->getNumber(1, 2, v));
    EXPECT_EQ(v, kUndefined);
    ASSERT_TRUE(t->getText(1, 1, s));
    EXPECT_EQ(s, "");
    ASSERT_TRUE(t->getText(1, 3, s));
    EXPECT_EQ(s, "first");
}

TEST_F(MfdStoreTest, HostileFilesFailWithAReason) {
    // Two valid field records, so a case that appends a bad one fails for what it adds: the third
    // field is the one named in the message.
    std::string goodFields = FieldRecord("a", "", kInt) + FieldRecord("b", "", kText);
    // A record is 6 bytes, so the truncated file would be 8 + 68 + 20 = 96 bytes long. Cut at 93,
    // it holds 9 of the 12 DATA bytes it announces.
    std::string rec = U16(1) + U32(0);
    struct Case {
        const char* what;
        // The data of a first chunk starts at byte 16, and 16 + 0xFFFFFFF0 wraps to 0 in 32 bits,
        // so a sum of that width would miss the overrun of the huge FLDS chunk.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not an MFD file"},
        {"other id", "RIFF" + U32(4) + "WAVE", "not an MFD file"},
        {"lower-case id", MfdFile(Chunk("FLDS", goodFields)).replace(0, 4, "mfd "),
         "not an MFD file"},
        {"no fields", MfdFile(Chunk("DATA", rec)), "the file has no fields"},
        {"bad name", MfdFile(Chunk("FLDS", goodFields + FieldRecord("9x", "", kInt))),
         "field 3 has an invalid name"},
        {"keyword", MfdFile(Chunk("FLDS", FieldRecord("Sqrt", "", kInt))),
         "field 1 has an invalid name"},
        {"duplicate", MfdFile(Chunk("FLDS", goodFields + FieldRecord("B", "", kInt))),
         "field 3 has a duplicate name"},
        {"bad type", MfdFile(Chunk("FLDS", FieldRecord("a", "", 9))),
         "field 1 has an invalid type"},
        {"33 fields",
         MfdFile(Chunk("FLDS",
                       [] {
                           // f0 to f32 are valid and distinct, so the count alone is at fault: 33
                           // against 32.
                           std::string s;
                           for (int i = 0; i < 33; ++i)
                               s += FieldRecord("f" + std::to_string(i), "", kInt);
                           return s;
                       }())),
         "the file has more than 32 fields"},
        {"truncated data",
         MfdFile(Chunk("FLDS", goodFields) + Chunk("DATA", rec + rec)).substr(0, 93),
         "the DATA chunk runs past the end of the file"},
        {"huge fields", MfdFile("FLDS" + U32(0xFFFFFFF0u) + goodFields),
         "the FLDS chunk runs past the end of the file"},
        {"huge comment", MfdFile("COMM" + U32(0x7FFFFFFFu) + "abc"),
         "the COMM chunk runs past the end of the file"},
    };
    for (const auto& c : cases) {
        std::string path = dir / "bad.mfd";
        test::WriteFile(path, c.bytes);
        std::string error;
        EXPECT_FALSE(DataTable::openFile({path, kMfdFile, {}}, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST_F(MfdStoreTest, TextOffsetsOutsideTheTextChunkFailTheCell) {
    std::string fields = FieldRecord("a", "", kText);
    std::string file =
        MfdFile(Chunk("FLDS", fields) + Chunk("DATA", U32(3) + U32(0x7FFFFFF0u) + U32(1)) +
                Chunk("TEXT", std::string("\0ab\0", 4)));
    std::string path = dir / "off.mfd";
    test::WriteFile(path, file);
    auto t = DataTable::openFile({path, kMfdFile, {}});
    // Opening succeeds despite the bad offset; the failure belongs to the cell and comes when that
    // cell is read.
    ASSERT_TRUE(t);
    std::string s;
    EXPECT_TRUE(t->getText(0, 0, s));  // offset 3 is the terminator: an empty text
    EXPECT_EQ(s, "");
    EXPECT_FALSE(t->getText(1, 0, s));
    EXPECT_EQ(t->lastError(), "record 2: its text lies outside the text area");
    // After an insertion the message names the record of the table, not of the file.
    ASSERT_TRUE(t->insertRecords(0, 2));
    EXPECT_FALSE(t->getText(3, 0, s));
    EXPECT_EQ(t->lastError(), "record 4: its text lies outside the text area");
    ASSERT_TRUE(t->getText(4, 0, s));
    EXPECT_EQ(s, "ab");
    // Saving over the file stops at the damaged record and leaves the file as it was.
    std::string error;
    EXPECT_FALSE(DataTable::saveToFile(t, {path, kMfdFile, {}}, &error));
    EXPECT_EQ(error, path + ": record 4: its text lies outside the text area");  // the damaged file
    EXPECT_EQ(test::ReadFile(path), file);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"off.mfd"});
    ASSERT_TRUE(t);
    // A text offset in a file without a TEXT chunk.
    test::WriteFile(path, MfdFile(Chunk("FLDS", fields) + Chunk("DATA", U32(1))));
    t = DataTable::openFile({path, kMfdFile, {}});
    ASSERT_TRUE(t);
    // Offset 1 is refused here too: without a TEXT chunk there is nothing it can point into.
    EXPECT_FALSE(t->getText(0, 0, s));
}

TEST_F(MfdStoreTest, WriterKeepsToTheAnnouncedRecords) {
    FieldList list;
    list.add(FieldDef{"s", "", kText});
    std::string path = dir / "w.mfd";
    auto w = MfdStore::Create(path, list, "", 2, nullptr);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->SetText(0, 0, "a"));
    // A refused call leaves the writer usable: record 1 is still taken on the next line.
    EXPECT_FALSE(w->SetText(2, 0, "skips one"));
    EXPECT_TRUE(w->SetText(1, 0, "b"));
    EXPECT_FALSE(w->SetText(2, 0, "c"));  // more than announced
    EXPECT_FALSE(w->SetText(0, 0, "back"));
    EXPECT_TRUE(w->Close());
    auto r = MfdStore::Open(path, nullptr);
    ASSERT_TRUE(r);
    std::string s;
    ASSERT_TRUE(r->GetText(1, 0, s));
    EXPECT_EQ(s, "b");

    // Only one of the three announced records is written, so Close reports failure.
    auto fewer = MfdStore::Create(path, list, "", 3, nullptr);
    ASSERT_TRUE(fewer->SetText(0, 0, "a"));
    EXPECT_FALSE(fewer->Close());

    // More records than 32-bit lengths can hold are refused before anything is written.
    FieldList numbers;
    numbers.add(FieldDef{"d", "", kDouble});
    std::string error;
    // 600,000,000 records of 8 bytes are 4.8 billion bytes, above the 4,294,967,295 that 32 bits
    // can count.
    EXPECT_FALSE(MfdStore::Create(path, numbers, "", 600000000, &error));
    EXPECT_EQ(error, "the table is too large for an MFD file");
    // A text offset takes 4 bytes, so these are 2.4 billion bytes of DATA. They are refused
    // although 4 billion bytes of doubles pass below: the limit is tighter for this table with
    // text.
    EXPECT_FALSE(MfdStore::Create(path, list, "", 600000000, &error));
    EXPECT_EQ(error, "the table is too large for an MFD file");
    EXPECT_TRUE(MfdStore::Create(path, numbers, "", 500000000, &error));  // 4 GB of records
}

}  // namespace
}  // namespace orva::data

namespace orva::data {
namespace {

// A saved file of 5000 texts is read in scattered and in backward order, so that a read which
// leans on the position of the one before would give a wrong text.
TEST(MfdStoreJumpTest, StringsInAnyOrder) {
    test::TempDir dir;
    FieldList list;
    list.add(FieldDef{"s", "", kText});
    list.add(FieldDef{"n", "", kLong});
    auto t = DataTable::createTable(list);
    const int n = 5000;
    auto text = [](int r) {
        // Up to 199 equal letters and then the record number, which makes each text unique: record
        // 201 gives t201.
        return std::string(static_cast<size_t>(r % 200), 'a' + r % 26) + std::to_string(r);
    };
    for (int r = 0; r < n; ++r) {
        ASSERT_TRUE(t->setText(r, 0, text(r)));
        ASSERT_TRUE(t->setNumber(r, 1, r));
    }
    auto back = DataTable::saveToFile(t, {dir / "j.mfd", kMfdFile, {}});
    ASSERT_TRUE(back);
    std::string s;
    for (int i = 0; i < n; i += 3) {
        // The product wraps at 32 bits, as unsigned arithmetic does, and the remainder keeps it
        // within the table. With i at 0, 3 and 6 the records read are 0, 4987 and 2678.
        int32_t r = static_cast<int32_t>((i * 2654435761u) % n);
        ASSERT_TRUE(back->getText(r, 0, s));
        ASSERT_EQ(s, text(r));
    }
    for (int32_t r = n - 1; r >= 0; r -= 5) {
        ASSERT_TRUE(back->getText(r, 0, s));
        ASSERT_EQ(s, text(r));
    }
}

}  // namespace
}  // namespace orva::data
