#pragma once
// Helpers of the algorithm tests: a symbol table with a few fields, compiling and running an
// expression.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plix/compiler.h"
#include "plix/interpreter.h"

namespace orva::plix::test {

// Fields: a int, b double, t text, Latitude double, LONGITUDE double, n long, f float.
inline SymbolTable SampleFields() {
    SymbolTable s;
    s.addField("a", 1);
    s.addField("b", 4);
    s.addField("t", 5);
    s.addField("Latitude", 4);
    s.addField("LONGITUDE", 4);
    s.addField("n", 2);
    s.addField("f", 3);
    return s;
}

// The value of the local variable r after running "local r; r = <expr>;" once for record
// `record` (from 0) of `count`.
struct Evaluated {
    double value = 0;
    RunError error;
    int verdict = -1;
};
inline Evaluated Evaluate(const std::string& expr, int32_t record = 0, int32_t count = 1) {
    SymbolTable s = SampleFields();
    CompiledCode code;
    CompileError e;
    Evaluated out;
    if (!Compile("local r; r = " + expr + ";", s, code, e)) {
        ADD_FAILURE() << expr << ": " << e.message;
        return out;
    }
    Interpreter in(code, s);
    out.verdict = in.Run(record, count, out.error);
    out.value = s[s.find("r")].Read();
    return out;
}

}  // namespace orva::plix::test
