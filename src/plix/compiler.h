#pragma once
// The compiler of the algorithm language: one pass of recursive descent over the text, one
// character of look-ahead, postfix code written straight out. The first error ends the
// compilation and is reported with its code, text and source position.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plix/symbol_table.h"

namespace orva::plix {

// Postfix code: 16-bit words (an opcode and its operands; a constant is an IEEE double in four
// little-endian words). `depth` bounds the evaluation stack a run needs.
struct CompiledCode {
    std::vector<uint16_t> words;
    int length() const { return static_cast<int>(words.size()); }
    int depth = 0;
    int labels = 0;  // label numbers used (0 to labels - 1)
};

struct CompileError {
    int code = 0;         // kErr... (0 = no error)
    std::string message;  // the error's text
    int line = 0;         // counted from 0
    int column = 0;       // counted from 0
    bool hasPosition = false;
};

// Compiles `source` (bytes in code page 1252) against `symbols`, which holds the table's
// fields; the declared variables are appended to it. A source whose data() is null is no
// text at all ("No Code!!"). On failure `error` tells why and `symbols` keeps only the
// fields.
bool Compile(std::string_view source, SymbolTable& symbols, CompiledCode& code,
             CompileError& error);

// The text shown for a compile error: "<message> at line <line from 1>", or the bare message
// for errors without a position.
std::string FormatCompileError(const CompileError& error);

}  // namespace orva::plix
