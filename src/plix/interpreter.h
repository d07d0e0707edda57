#pragma once
// The stack interpreter of compiled algorithms. The code is decoded once into instructions
// whose jumps point straight at their targets (found with the same forward label search a
// run would make, so a missing label or bad code still fails where and when it would) and
// whose stack use is checked in advance where the code allows it; a run then only
// dispatches. Math faults are detected by checking operands and results, under the math
// guard, never through signals.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plix/compiler.h"
#include "plix/symbol_table.h"

namespace orva::plix {

struct RunError {
    int code = 0;         // kErr... (0 = none)
    std::string message;  // "Record <n>:  ..."
};

class Interpreter {
public:
    // Prepares `code` for runs over `symbols`, which must keep its size while the
    // interpreter lives.
    Interpreter(const CompiledCode& code, SymbolTable& symbols);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs the code once for record `record` (counted from 0) of a table of `count`
    // records. Answers 1 to keep the record, 0 to delete it or after an error, which
    // `error` then describes.
    int Run(int32_t record, int32_t count, RunError& error);

    // True for the symbols the code reads (push-variable), by symbol number.
    bool Reads(int symbol) const;

    struct Instr;

private:
    template <bool kChecked>
    int Execute(int32_t record, int32_t count, RunError& error);

    // A value the code reads is not a number (no store makes one, but the symbols are open).
    bool ReadsNaN() const;

    std::vector<Instr> program_;
    std::vector<double> stack_;
    std::vector<bool> reads_;
    std::vector<int> readList_;  // the symbols the code reads
    Symbol* symbols_;
    bool verified_ = false;  // the stack can neither underflow nor overflow
    bool quiet_ = false;     // every operation is one of QuietOp's, every number a number
};

}  // namespace orva::plix
