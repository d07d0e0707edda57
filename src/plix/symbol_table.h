#pragma once
// The variables of an algorithm: the fields of the table it runs on (symbol i is field i),
// followed by the variables it declares. Each symbol carries its value between runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plix/plix_codes.h"

namespace orva::plix {

// Variable types (a text field is entered as kTypeDouble).
enum VarType : int { kTypeInt = 1, kTypeLong = 2, kTypeFloat = 3, kTypeDouble = 4 };

struct Symbol {
    std::string name;  // at most 12 characters
    int type = kTypeDouble;
    int size = 8;                              // bytes of the type: 2, 4, 4, 8
    bool local = false;                        // a working variable, not written to the result
    bool field = false;                        // one of the table's fields
    bool latitude = false, longitude = false;  // named so: stores normalise the value
    // Run-time part: the value as the type holds it, widened to double.
    double value = 0.0;
    bool defined = false;
    bool assigned = false;

    // The value as a program reads it (kUndefined when not defined).
    double Read() const { return defined ? value : kUndefined; }
    // Stores with the type's rules: undefined stays undefined; a latitude or longitude is
    // normalised, other values clamped to the type's limits; int and long truncate toward
    // zero, float rounds to single precision. Sets the assigned flag.
    void Store(double v);
};

class SymbolTable {
public:
    int count() const { return static_cast<int>(symbols_.size()); }
    int fieldCount() const { return fields_; }
    // Index or -1; letter case ignored.
    int find(std::string_view name) const;
    // Adds a table field (only before any declared variable); type 5 (text) becomes double.
    // Answers the index, or -1 when the table is full.
    int addField(std::string_view name, int fieldType);
    // Adds a declared variable, undefined; -1 when the table is full.
    int addVariable(std::string_view name, int type, bool local);
    // Drops the declared variables (the fields stay).
    void clearVariables();
    Symbol& operator[](int i) { return symbols_[static_cast<size_t>(i)]; }
    const Symbol& operator[](int i) const { return symbols_[static_cast<size_t>(i)]; }
    Symbol* data() { return symbols_.data(); }

private:
    int Add(std::string_view name, int type, bool local, bool field);
    std::vector<Symbol> symbols_;
    int fields_ = 0;
};

// Bytes a variable of the type takes.
int TypeSize(int type);

}  // namespace orva::plix
