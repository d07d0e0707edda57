/*
 * Turns an edited list of field definitions into a changed or a new table, and guesses such a list
 * from text data. Each edit pairs a definition with the index of its source field, and that index
 * steers the work: the check refuses bad or repeated ones, the rebuild test compares types through
 * them, and the apply step moves cells along them. Applying checks first, then settles display
 * formats, then either reorders and renames the source table or fills a new one record by record.
 * The guess reads the cells but changes only the list, which can then be applied.
 */
#include "data/field_definitions.h"

#include <algorithm>
#include <cmath>

#include "common/buffered_file.h"
#include "common/display_format.h"
#include "data/data_defaults.h"

namespace orva::data {

FieldEdits InitialFieldEdits(const DataTable& table) {
    FieldEdits edits;
    for (int f = 0; f < table.fieldCount(); ++f) edits.push_back({table.fields()[f], f});
    return edits;
}

FieldEdits NewDocumentFieldEdits() {
    FieldEdits edits;
    for (const char* name : {"LATITUDE", "LONGITUDE"}) {
        FieldEdit e;
        e.def.name = name;
        e.def.tag = "Degrees";
        e.def.type = kFloat;
        // Comes after name and type are set, because the default format follows from the
        // definition as it stands.
        setDefaultDisplayFormat(e.def);
        edits.push_back(e);
    }
    return edits;
}

std::string CheckFieldEdits(const DataTable* table, const FieldEdits& edits) {
    if (edits.empty()) return "no field is defined";
    if (static_cast<int>(edits.size()) > kMaxFields) return "more than 32 fields are defined";
    FieldList list;
    // Without a table there are no sources, so an index of 0 or more is refused and only -1
    // passes.
    int sources = table ? table->fieldCount() : 0;
    std::vector<bool> used(static_cast<size_t>(sources), false);
    // The definitions are checked in list order and the first one that fails gives the message.
    for (const FieldEdit& e : edits) {
        // Adding to a scratch list runs the list's own checks on the definition, including the
        // comparison of its name with those before it. The scratch list is dropped afterwards;
        // neither the table nor the edits change.
        FieldError why;
        if (list.add(e.def, &why) < 0)
            return "the field " +
                   (e.def.name.empty() ? std::string("without a name") : e.def.name) + " " +
                   FieldErrorText(why);
        if (e.source < -1 || e.source >= sources)
            return "the field " + e.def.name + " maps to no field of the table";
        // New fields claim no source, so several edits may have -1, while a real source can be
        // claimed once only.
        if (e.source >= 0) {
            if (used[static_cast<size_t>(e.source)])
                return "two definitions map to the field " + table->fields()[e.source].name;
            used[static_cast<size_t>(e.source)] = true;
        }
    }
    return {};
}

// Expects a list that passed CheckFieldEdits, since the sources index the table. When the counts
// agree and no edit is new, the distinct sources cover every field, so no field can have been
// dropped unnoticed: removing one field and adding another keeps the count but leaves an edit with
// source -1.
bool NeedsRebuild(const DataTable& table, const FieldEdits& edits) {
    if (static_cast<int>(edits.size()) != table.fieldCount()) return true;
    for (const FieldEdit& e : edits)
        if (e.source < 0 || e.def.type != table.fieldType(e.source)) return true;
    return false;
}

namespace {

// Asks both questions separately, so that a rename from a latitude name to a longitude name counts
// as a change too, not only one to or from an ordinary name.
bool LatLonChanged(const std::string& before, const std::string& after) {
    return IsLatitudeName(before) != IsLatitudeName(after) ||
           IsLongitudeName(before) != IsLongitudeName(after);
}

// The display formats the definitions take from their change: the defaults for a new field, a
// new type, or a name that becomes or stops being the latitude or longitude.
void SettleDisplayFormats(const DataTable& source, FieldEdits& edits) {
    for (FieldEdit& e : edits) {
        if (e.source < 0) {
            setDefaultDisplayFormat(e.def);
            continue;
        }
        const FieldDef& old = source.fields()[e.source];
        // A rename between ordinary names or a new tag alone keeps the format the edit carries.
        if (e.def.type != old.type || LatLonChanged(old.name, e.def.name))
            setDefaultDisplayFormat(e.def);
    }
}

}  // namespace

FieldApplyResult ApplyFieldEdits(DataTable& source, FieldEdits edits, common::Progress& progress) {
    // Must come first: the steps below index the source table with the edits' sources and rely on
    // valid, distinct names.
    if (std::string why = CheckFieldEdits(&source, edits); !why.empty())
        return TableResult(OpResult::Failed(why));
    SettleDisplayFormats(source, edits);

    if (!NeedsRebuild(source, edits)) {
        // Every field kept: reorder if asked, then rename in place. The checks above make both
        // succeed; names are first cleared of collisions by going through the final order.
        std::vector<int> order;
        // order[i] is the present index of the field that shall stand at place i. Edits with the
        // sources 1, 0 give {1, 0}, which is not the identity, so the table is reordered. After
        // that, edit i describes field i, and the renaming below uses i for both.
        for (const FieldEdit& e : edits) order.push_back(e.source);
        bool identity = true;
        for (size_t i = 0; i < order.size(); ++i)
            identity = identity && order[i] == static_cast<int>(i);
        if (!identity && !source.reorderFields(order))
            return TableResult(OpResult::Failed(source.lastError()));
        // Renaming one field to another's old name must wait until that one is renamed.
        std::vector<bool> done(edits.size(), false);
        // Each pass renames the fields whose new name is free or already their own. With A to B
        // and B to C, the first pass skips A, because field 1 still has the name B, and renames B
        // to C; the second pass then gives A its new name. A pass that renames nothing means that
        // the rest wait for each other.
        for (size_t pass = 0; pass < edits.size(); ++pass) {
            bool progressMade = false;
            for (size_t i = 0; i < edits.size(); ++i) {
                if (done[i]) continue;
                int clash = source.findField(edits[i].def.name);
                if (clash >= 0 && clash != static_cast<int>(i)) continue;
                if (!source.setFieldDef(static_cast<int>(i), edits[i].def))
                    return TableResult(OpResult::Failed(source.lastError()));
                done[i] = progressMade = true;
            }
            if (!progressMade) break;
        }
        if (std::find(done.begin(), done.end(), false) != done.end()) {
            // A cycle of swapped names: go through temporary names.
            for (size_t i = 0; i < edits.size(); ++i) {
                if (done[i]) continue;
                // The copy starts with the field's present name, which the table finds, so the
                // loop below replaces it with the first free SWAP_ name. For A and B changing
                // places, the fields become SWAP_0 and SWAP_1 (if no field has those names), which
                // frees A and B for the last loop.
                FieldDef tmp = source.fields()[static_cast<int>(i)];
                // A name no field has, so this step cannot fail halfway.
                for (int k = 0; tmp.name.empty() || source.findField(tmp.name) >= 0; ++k)
                    tmp.name = "SWAP_" + std::to_string(k);
                if (!source.setFieldDef(static_cast<int>(i), tmp))
                    return TableResult(OpResult::Failed(source.lastError()));
            }
            for (size_t i = 0; i < edits.size(); ++i)
                if (!done[i] && !source.setFieldDef(static_cast<int>(i), edits[i].def))
                    return TableResult(OpResult::Failed(source.lastError()));
        }
        FieldApplyResult r;
        r.inPlace = true;
        return r;
    }

    FieldList list;
    // The result of add needs no look here, because CheckFieldEdits has already added the same
    // definitions in the same order.
    for (const FieldEdit& e : edits) list.add(e.def);
    auto table = DataTable::createTable(list);
    if (!table) return TableResult(OpResult::Failed("the new table cannot be made"));
    const int32_t n = source.recordCount();
    progress.restart(n);
    std::string text;
    for (int32_t r = 0; r < n; ++r) {
        // Progress is reported, and a cancel noticed, once per kProgressStride records. Cancelling
        // drops the half-filled new table, and the source keeps its records.
        if (r % kProgressStride == 0 && !progress.step(r))
            return TableResult(OpResult::Cancelled());
        bool any = false;
        for (size_t i = 0; i < edits.size(); ++i) {
            int sf = edits[i].source;
            int df = static_cast<int>(i);
            // A new field has nothing to copy, so no cell of it is written.
            if (sf < 0) continue;
            any = true;
            bool ok;
            // Text is parsed by the new field's format, numbers are converted or formatted by
            // it, so the source keeps its own formats.
            if (source.fieldType(sf) == kText) {
                if (!source.getText(r, sf, text))
                    return TableResult(OpResult::Failed(source.lastError()));
                ok = table->setText(r, df, text);
            } else {
                double v;
                if (!source.getNumber(r, sf, v))
                    return TableResult(OpResult::Failed(source.lastError()));
                ok = table->setNumber(r, df, v);
            }
            if (!ok) return TableResult(OpResult::Failed(table->lastError()));
        }
        // A record of new fields alone still counts.
        if (!any && !table->insertRecords(r, 1))
            return TableResult(OpResult::Failed(table->lastError()));
    }
    // Reports the end; the answer is not looked at, so a cancel arriving now no longer discards
    // the finished table.
    progress.step(n);
    FieldApplyResult result{TableResult(std::move(table))};
    return result;
}

TableResult CreateFromFieldEdits(FieldEdits edits) {
    // Edits taken from an existing table still carry their sources, which the check without a
    // table would refuse. Unlike ApplyFieldEdits, this leaves the display formats as the caller
    // set them.
    for (FieldEdit& e : edits) e.source = -1;
    if (std::string why = CheckFieldEdits(nullptr, edits); !why.empty())
        return OpResult::Failed(why);
    FieldList list;
    for (const FieldEdit& e : edits) list.add(e.def);
    auto table = DataTable::createTable(list);
    if (!table) return OpResult::Failed("the new table cannot be made");
    return TableResult(std::move(table));
}

namespace {

// What the cells of one text field allow.
struct Guess {
    bool numeric = true;
    // Judged by value, not by spelling: "3.00" is still integral.
    bool integral = true;
    // Smallest and largest value seen; meaningful only once `any` is set.
    double lo = 0, hi = 0;
    // Set by the first non-empty cell that parses. A field of empty cells alone never sets it and
    // stays text.
    bool any = false;
    int decimals = 0;  // the most digits after a point
};

// Counts the digits directly after the first point and stops at the first other character:
// "12.340" gives 3, "1.5e3" gives 1, and "12" gives 0.
int DecimalsOf(std::string_view text) {
    size_t point = text.find('.');
    if (point == std::string_view::npos) return 0;
    int n = 0;
    for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++n;
    return n;
}

}  // namespace

OpResult InferFieldEdits(DataTable& table, FieldEdits& out, common::Progress& progress) {
    // The types are changed only after the whole scan, so on a cancel or a failed read `out` holds
    // the table's unchanged definitions.
    out = InitialFieldEdits(table);
    const int nf = table.fieldCount();
    std::vector<Guess> guesses(static_cast<size_t>(nf));
    // The text fields still in the running. The scan ends early once this list is empty.
    std::vector<int> textFields;
    for (int f = 0; f < nf; ++f)
        if (table.fieldType(f) == kText) textFields.push_back(f);
    const int32_t n = table.recordCount();
    progress.restart(n);
    std::string text;
    for (int32_t r = 0; r < n && !textFields.empty(); ++r) {
        if (r % kProgressStride == 0 && !progress.step(r)) return OpResult::Cancelled();
        // k advances at the bottom only: erasing a field moves the next one to place k, and
        // stepping on would skip it for this record.
        for (size_t k = 0; k < textFields.size();) {
            int f = textFields[k];
            if (!table.getText(r, f, text)) return OpResult::Failed(table.lastError());
            Guess& g = guesses[static_cast<size_t>(f)];
            common::TrimText(text);  // in place: a long text is not copied
            const std::string& trimmed = text;
            if (!trimmed.empty()) {
                const double v = TextNumber(table.fields()[f], trimmed);
                // kUndefined is -1e308, so the limit of 1e300 keeps accepted values well away from
                // the mark for a missing value. One such cell settles the field as text.
                if (v == kUndefined || !std::isfinite(v) || std::fabs(v) > 1e300) {
                    g.numeric = false;
                    // Nothing more to learn of this field.
                    textFields.erase(textFields.begin() + static_cast<std::ptrdiff_t>(k));
                    continue;
                }
                // The first value sets both ends; starting from the initial 0 would stretch the
                // range of a field holding only 500 to 900 down to 0.
                if (!g.any) g.lo = g.hi = v;
                g.lo = std::min(g.lo, v);
                g.hi = std::max(g.hi, v);
                g.any = true;
                g.integral = g.integral && std::trunc(v) == v;
                g.decimals = std::max(g.decimals, DecimalsOf(trimmed));
            }
            ++k;
        }
    }
    progress.step(n);
    for (int f = 0; f < nf; ++f) {
        const Guess& g = guesses[static_cast<size_t>(f)];
        FieldDef& def = out[static_cast<size_t>(f)].def;
        if (def.type != kText || !g.numeric || !g.any) continue;
        bool position = IsLatitudeName(def.name) || IsLongitudeName(def.name);
        // Whole numbers take the first range that holds both ends: 12 and 40000 exceed 32767 and
        // give long, while 3000000000 exceeds the long range and gives double. One fraction gives
        // double as well, as does a latitude or longitude name whatever its values.
        if (!position && g.integral && g.lo >= -32766 && g.hi <= 32767)
            def.type = kInt;
        else if (!position && g.integral && g.lo >= -2147483646.0 && g.hi <= 2147483647.0)
            def.type = kLong;
        else
            def.type = kDouble;
        setDefaultDisplayFormat(def);
        // The digits the file showed stay visible (and written back to text).
        if (def.type == kDouble)
            def.displayDecimals = std::max(def.displayDecimals, std::min(g.decimals, 9));
    }
    return OpResult::Done();
}

}  // namespace orva::data

namespace orva::data {

std::vector<std::string> ProposedNumberFields(const std::string& path, const TextFormat& format,
                                              int64_t bytes) {
    std::vector<std::string> out;
    auto table = DataTable::openFirstBytes(path, format, bytes);
    if (!table) return out;
    FieldEdits edits;
    if (!InferFieldEdits(*table, edits, common::OrNull(nullptr)).ok()) return out;
    for (int f = 0; f < table->fieldCount() && f < static_cast<int>(edits.size()); ++f)
        if (table->fieldType(f) == kText && edits[static_cast<size_t>(f)].def.type != kText)
            out.push_back(edits[static_cast<size_t>(f)].def.name);
    return out;
}

}  // namespace orva::data
