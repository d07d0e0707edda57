// Fuzzes the algorithm compiler with any text, and runs what compiles on three records: every
// failure must carry a code and a position inside the text, and the code must stay within
// its limits and run without faulting the process.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plix/compiler.h"
#include "plix/interpreter.h"
#include "plix/plix_codes.h"

using namespace orva::plix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SymbolTable symbols;
    symbols.addField("x", kTypeDouble);
    symbols.addField("n", kTypeInt);
    symbols.addField("LATITUDE", kTypeFloat);
    CompiledCode code;
    CompileError error;
    if (!Compile(text, symbols, code, error)) {
        if (error.code == 0 || error.message.empty()) std::abort();
        if (symbols.count() != symbols.fieldCount()) std::abort();
        int lines = 0;
        for (char c : text) lines += c == '\n';
        if (error.hasPosition && (error.line < 0 || error.line > lines || error.column < 0))
            std::abort();
        return 0;
    }
    if (code.length() > kMaxCodeWords || code.depth > kMaxDepth) std::abort();
    Interpreter interpreter(code, symbols);
    for (int32_t r = 0; r < 3; ++r) {
        symbols[0].Store(r * 1.5 - 1);
        symbols[1].Store(r);
        symbols[2].Store(95.0 * r);
        RunError runError;
        int verdict = interpreter.Run(r, 3, runError);
        if (verdict != 0 && verdict != 1) std::abort();
        if (runError.code != 0 && (verdict != 0 || runError.message.empty())) std::abort();
    }
    return 0;
}
