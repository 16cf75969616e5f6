/* A running script: the interpreter stand-in with the extender loaded (and any a script
   adds), the script's variables, and the extenders' function tables as the enumeration
   delivered them. Runs one statement at a time; every failure is thrown as a ScriptError. */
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
    /* Unloads the extenders the script added (not the one it was given). */
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /* Prints every request the extender makes of the host, and each call with its time, as
       it happens. */
    void SetTrace(bool On);
    /* Runs one statement. False after Exit. Throws ScriptError with the line filled in. */
    bool Run(const Statement& S);
    /* The functions the extenders listed, the first extender's first. */
    const std::vector<host::FunctionInfo>& Functions() const { return Table; }
    /* The extenders loaded, the one the session began with first. */
    const std::vector<host::Extender>& Extenders() const { return Libraries; }
    /* The interpreter stand-in the script runs in (its string store, its limits). */
    host::Interpreter& Interpreter() { return Host; }

private:
    host::Interpreter Host;
    std::ostream& Out;
    std::map<std::string, Value> Variables; /* by lower-cased name */
    std::vector<host::FunctionInfo> Table;
    std::vector<host::Extender> Libraries;
    std::vector<size_t> Owners; /* Owners[i]: the index in Libraries of Table[i]'s extender */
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
    Value CallHostFunction(const std::string& Lower, const Expr& E);

    /* HostFunctions.cpp */
    Value AddExtender(const Expr& E);
    Value ReadLines(const Expr& E);
    Value WriteLines(const Expr& E);
    std::string TextArgument(const Expr& E, size_t Index);
    void AddTable(size_t Owner);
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

/* Loads the extender at Path (host::LoadExtender: made absolute first) and asks what the
   interpreter asks first: its name and version ("Zorbel WIL Extender 20100" in *Banner),
   and whether it speaks interface version 2. False, with the reason in *Why, when it cannot
   be loaded or does not speak it (it stays loaded then). */
bool OpenExtender(const std::string& Path, host::Extender* Library, std::string* Banner, std::string* Why);

/* The file AddExtender(File) loads: a File without a folder beside wilrun, where the
   interpreter keeps its extenders (natively a name ending in ".dll" stands for the native
   build's ".so" of the same name, so that one script serves both builds); a File with a
   folder from the current folder. Absolute (host::AbsolutePath). */
std::string ExtenderPathFor(const std::string& File);

/* What help prints: every function the extenders listed, with its arguments, and the
   host's own, one a line. */
std::string HelpText(const Session& S);

/* The name of a function as the table spells it ("ArraySort" for "arraysort"). */
std::string SpelledName(const std::string& Delivered);

/* Name in lower case (ASCII letters only: script names are ASCII). */
std::string Lowered(const std::string& Name);

}  // namespace wilrun

#endif
