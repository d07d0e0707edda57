#pragma once
// Helpers of the table operation tests: tables built from rows of cell texts and read back
// as texts or numbers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "data/data_defaults.h"
#include "data/data_table.h"

namespace orva::data::test {

inline FieldList Fields(const std::vector<std::pair<std::string, int>>& defs) {
    FieldList list;
    for (const auto& [name, type] : defs) {
        FieldDef d;
        d.name = name;
        d.type = type;
        setDefaultDisplayFormat(d);
        EXPECT_GE(list.add(d), 0) << name;
    }
    return list;
}

// Each row gives the cells' texts in field order ("" is undefined for numbers).
inline std::unique_ptr<DataTable> MakeTable(const std::vector<std::pair<std::string, int>>& defs,
                                            const std::vector<std::vector<std::string>>& rows) {
    auto t = DataTable::createTable(Fields(defs));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t f = 0; f < rows[r].size(); ++f)
            EXPECT_TRUE(t->setText(static_cast<int32_t>(r), static_cast<int>(f), rows[r][f]))
                << t->lastError();
    return t;
}

inline std::vector<std::string> Column(DataTable& t, int f) {
    std::vector<std::string> out;
    std::string s;
    for (int32_t r = 0; r < t.recordCount(); ++r) {
        EXPECT_TRUE(t.getText(r, f, s));
        out.push_back(s);
    }
    return out;
}

inline std::vector<double> Numbers(DataTable& t, int f) {
    std::vector<double> out;
    for (int32_t r = 0; r < t.recordCount(); ++r) {
        double v = kUndefined;
        EXPECT_TRUE(t.getNumber(r, f, v));
        out.push_back(v);
    }
    return out;
}

// Stops at the given step.
class StopAt final : public common::Progress {
public:
    explicit StopAt(int64_t at) : at_(at) {}
    void restart(int64_t total) override { total_ = total; }
    bool step(int64_t done) override { return done < at_; }
    void setInfo(std::string_view) override {}
    int64_t total_ = -1;

private:
    int64_t at_;
};

}  // namespace orva::data::test
