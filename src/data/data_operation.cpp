/*
 * Copies one record through the tables' cell getters and setters, stopping at the first refusal
 * and passing on the reason of the table that refused.
 */
#include "data/data_operation.h"

namespace orva::data {

bool CopyRecord(DataTable& source, int32_t from, DataTable& destination, int32_t to,
                std::string& scratch, std::string& why) {
    // When `to` is the record count, the first successful set appends the record and later fields
    // find it there.
    int n = std::min(source.fieldCount(), destination.fieldCount());
    for (int f = 0; f < n; ++f) {
        bool ok;
        if (source.fieldType(f) == kText) {
            if (!source.getText(from, f, scratch)) {
                why = source.lastError();
                return false;
            }
            ok = destination.setText(to, f, scratch);
        } else {
            double v;
            if (!source.getNumber(from, f, v)) {
                why = source.lastError();
                return false;
            }
            ok = destination.setNumber(to, f, v);
        }
        if (!ok) {
            why = destination.lastError();
            return false;
        }
    }
    return true;
}

}  // namespace orva::data
