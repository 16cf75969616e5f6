/* A running script: the interpreter stand-in with the extender loaded, the script's
   variables, and the extender's function table as the enumeration delivered it. Runs one
   statement at a time; every failure is thrown as a ScriptError. */
#ifndef WILRUN_SESSION_H
#define WILRUN_SESSION_H

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Interpreter.h"
#include "Syntax.h"

namespace wilrun {

class Session {
public:
    /* Out receives printed values and, when tracing, the trace lines. */
    Session(const host::Extender& Library, std::ostream& Out);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /* Prints every request the extender makes of the host, and each call, as it happens. */
    void SetTrace(bool On);
    /* Runs one statement. False after Exit. Throws ScriptError with the line filled in. */
    bool Run(const Statement& S);
    /* The functions the extender listed. */
    const std::vector<host::FunctionInfo>& Functions() const { return Table; }
    /* The interpreter stand-in the script runs in (its string store, its limits). */
    host::Interpreter& Interpreter() { return Host; }

private:
    host::Interpreter Host;
    std::ostream& Out;
    std::map<std::string, Value> Variables; /* by lower-cased name */
    std::vector<host::FunctionInfo> Table;
    bool Tracing = false;

    bool Execute(const Statement& S);
    void Assign(const Statement& S);
    void AssignElement(const Statement& S);
    void Show(const Statement& S);
    Value Evaluate(const Expr& E);
    Value VariableValue(const std::string& Name) const;
    std::shared_ptr<host::HostArray> ArrayOf(const std::string& Name) const;
    std::vector<int32_t> Subscripts(const std::vector<Expr>& Parts);
    Value ElementRead(const Expr& E);

    /* Calls.cpp */
    Value Call(const Expr& E);
    Value ArrDimension(const Expr& E);
    const host::FunctionInfo* FindFunction(const std::string& Name) const;
    Value CallExtender(const host::FunctionInfo& F, const Expr& E);
    vipervariable ArgumentRecord(const host::FunctionInfo& F, const Expr& E, size_t Index,
                                 const Value& V);
    Value ResultValue(const host::Result& R);
    Value ArrayResult(const host::Result& R);
};

/* A function as the table declares it, for the prompt's help: its name as the table spells
   it and the kinds of its arguments, the optional ones in brackets, an argument of any kind
   as the kinds it takes: "ArraySort(array [, long])". */
std::string SignatureText(const host::FunctionInfo& F);

/* The name of a function as the table spells it ("ArraySort" for "arraysort"). */
std::string SpelledName(const std::string& Delivered);

/* Name in lower case (ASCII letters only: script names are ASCII). */
std::string Lowered(const std::string& Name);

}  // namespace wilrun

#endif
