// orva-batch fields: a data file rebuilt with new field definitions (names, tags, types, new
// and removed fields), or with types guessed from its data.

#include <optional>
#include <string>
#include <vector>

#include "batch_command.h"
#include "common/buffered_file.h"
#include "data/field_definitions.h"
#include "data_files.h"
#include "interrupt_progress.h"

namespace orva::batch {
namespace {

// Walks the type constants from kInt to kText and compares names, so these must stay consecutive
// with kInt first and kText last. An unknown name gives nullopt, and the caller words the error.
std::optional<int> TypeByName(const std::string& name) {
    for (int t = data::kInt; t <= data::kText; ++t)
        if (data::SameName(name, data::TypeName(t))) return t;
    return std::nullopt;
}

// NAME:TYPE[:TAG][=SOURCE]; nullopt with the reason in `why`. A "=" with no SOURCE is a new
// field even where IN has one of its name; without a table every field is new.
std::optional<data::FieldEdit> ParseDefinition(const data::DataTable* table, std::string text,
                                               std::string& why) {
    std::optional<std::string> source;
    // The part after the last "=" is cut off before colons are looked for, so a colon in a source
    // name is not taken for the start of a tag: "A:int=B:C" gives the source "B:C" and leaves
    // "A:int".
    if (size_t eq = text.rfind('='); eq != std::string::npos) {
        source = text.substr(eq + 1);
        text.resize(eq);
    }
    size_t c1 = text.find(':');
    if (c1 == std::string::npos) {
        why = "--def takes NAME:TYPE[:TAG][=SOURCE], not " + text;
        return std::nullopt;
    }
    // The second colon is optional. The tag is everything after it, further colons included, so
    // "X:int:a:b" has the tag "a:b".
    size_t c2 = text.find(':', c1 + 1);
    std::string name = text.substr(0, c1);
    // In "DEPTH:float:Z" the colons are at 5 and 11, so the type starts at 6 and is 11 - 5 - 1 = 5
    // characters long. Without a second colon it runs to the end.
    std::string typeName =
        text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    auto type = TypeByName(typeName);
    if (!type) {
        why = "the type of " + name + " is int, long, float, double or text, not " + typeName;
        return std::nullopt;
    }
    data::FieldEdit e;
    const bool isNew = !table || (source && source->empty());
    // A field without "=" is looked up under its own name, and a miss quietly makes it a new field
    // with a negative source. A miss is an error only when SOURCE was spelled out.
    e.source = isNew ? -1 : table->findField(source ? *source : name);
    if (!isNew && source && e.source < 0) {
        why = "IN has no field named " + *source;
        return std::nullopt;
    }
    // Copying the source's definition first keeps the properties that the text cannot express.
    // Name and type are then replaced, but the tag only if a second colon was given: "A:int" keeps
    // the old tag, while "A:int:" empties it.
    if (e.source >= 0) e.def = table->fields()[e.source];
    e.def.name = name;
    e.def.type = *type;
    if (c2 != std::string::npos) e.def.tag = text.substr(c2 + 1);
    return e;
}

// Builds one list of field edits, from the --def texts or from the data, then applies it to the
// table and saves the result. Both ways meet at ApplyFieldEdits. An interrupted step ends through
// Cancelled instead of Fail, so each step's result is tested for that first.
int RunFields(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"def"}, kWriteOptions), With({"infer"}, kWriteFlags), error);
    if (!args) return Usage("fields", error);
    if (args->Positional().size() != 2) return Usage("fields", "IN and OUT are needed");
    const std::string& in = args->Positional()[0];
    const std::string& out = args->Positional()[1];
    if (!data::IsDataFileName(out)) return Usage("fields", "OUT must end in .MFD, .CSV or .TXT");
    auto defs = args->Values("def");
    bool infer = args->Has("infer");
    // True when both were given (true == true) and when neither was (false == false), so exactly
    // one way of defining the fields gets past this line.
    if (infer == !defs.empty()) return Usage("fields", "give either --def... or --infer");
    data::LoadDataDefaults();

    // OUT may be an input: held from reading to saving.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    InterruptProgress progress("fields");
    auto table = OpenInput(in, error, &progress, &*args);
    if (!table) return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    data::FieldEdits edits;
    if (infer) {
        progress.setInfo("guessing the types of " + common::FileTitle(in));
        data::OpResult r = data::InferFieldEdits(*table, edits, progress);
        if (r.cancelled()) return Cancelled();
        if (!r.ok()) return Fail(in + ": " + r.error);
    } else {
        for (const std::string& d : defs) {
            auto e = ParseDefinition(table.get(), d, error);
            if (!e) return Usage("fields", error);
            edits.push_back(*e);
        }
        // An empty string means that the edits are acceptable. The list is checked as a whole,
        // after each definition has been parsed by itself.
        if (std::string why = data::CheckFieldEdits(table.get(), edits); !why.empty())
            return Usage("fields", why);
    }
    progress.setInfo("Applying Field Definitions");
    data::FieldApplyResult applied = data::ApplyFieldEdits(*table, edits, progress);
    if (applied.cancelled()) return Cancelled();
    if (!applied.ok()) return Fail(in + ": " + applied.error);
    // Has to be read now: the next statement may move the table away, and the reset after it drops
    // the input.
    const int charSet = CharSetOf(*table);
    // With `inPlace` set the edits were made in the input table itself, which then is the result.
    // Otherwise the result is a separate table in `applied`.
    std::unique_ptr<data::DataTable> result =
        applied.inPlace ? std::move(table) : std::move(applied.table);
    table.reset();  // the input may be replaced now
    if (!SaveResult(result, out, error, &progress, &*args, charSet))
        return InterruptProgress::Interrupted() ? Cancelled() : Fail(error);
    return kExitOk;
}

// An empty data file with the fields defined, as File > New Data makes one.
int RunNewData(const std::vector<std::string>& words) {
    std::string error;
    auto args = Args::Parse(words, With({"def"}, kWriteOptions), kWriteFlags, error);
    if (!args) return Usage("new-data", error);
    if (args->Positional().size() != 1) return Usage("new-data", "one FILE is needed");
    const std::string& out = args->Positional()[0];
    if (!data::IsDataFileName(out)) return Usage("new-data", "FILE must end in .MFD, .CSV or .TXT");
    auto defs = args->Values("def");
    if (defs.empty()) return Usage("new-data", "at least one --def is needed");
    data::LoadDataDefaults();
    data::FieldEdits edits;
    for (const std::string& d : defs) {
        // With no table to look in, ParseDefinition gives every field the source -1, whatever
        // follows a "=".
        auto e = ParseDefinition(nullptr, d, error);
        if (!e) return Usage("new-data", error);
        // A new field has no source to take a display format from. The call comes after parsing
        // because the type must already be set in the definition.
        data::setDefaultDisplayFormat(e->def);
        edits.push_back(*e);
    }
    if (std::string why = data::CheckFieldEdits(nullptr, edits); !why.empty())
        return Usage("new-data", why);
    data::TableResult made = data::CreateFromFieldEdits(edits);
    if (!made.ok()) return Fail(made.error);
    // Nothing is read from OUT here, so the lock can wait until the definitions have proved usable
    // and the table exists. RunFields needs it earlier because its OUT may be its input.
    auto lock = LockForChange(out, error);
    if (!lock) return Fail(error);
    if (!SaveResult(made.table, out, error, nullptr, &*args)) return Fail(error);
    return kExitOk;
}

// The options listed here are text only. What is really accepted is decided by the Args::Parse
// call in RunNewData, so the two must be changed together.
BatchRegistrar rNewData{
    {"new-data", "FILE --def NAME:TYPE[:TAG]... [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
     "an empty data file with the fields defined in order (types int, long, float, double, "
     "text), in the default display formats",
     20, RunNewData}};

BatchRegistrar rFields{
    {"fields", "IN OUT --def NAME:TYPE[:TAG][=SOURCE]... | IN OUT --infer [--charset ansi|pc8|utf8] [--to-charset ansi|pc8|utf8] [--exact]",
     "a data file with the fields defined in order (types int, long, float, double, text; "
     "=SOURCE maps a field, = alone makes a new one), or with number types guessed from text "
     "fields",
     20, RunFields}};

}  // namespace
}  // namespace orva::batch
