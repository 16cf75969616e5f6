/* Statements and expressions: assignments, element assignments, printed expressions,
   variables and element reads. Function calls are in Calls.cpp. */
#include <new>

#include "Elements.h"
#include "Errors.h"
#include "Session.h"
#include "ValueText.h"

namespace wilrun {

// Runs one parsed statement at a time against the session's variables. Run wraps Execute, which
// picks the handler for the statement; the handlers get their values from Evaluate, and subscripts
// go back through Evaluate, so expressions nest. Variables are stored and looked up under their
// Lowered name, which makes A to Z equal to a to z. Errors are thrown from any depth and pass
// through Run, which adds the line.
std::string Lowered(const std::string& Name) {
    std::string Out = Name;
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

// The zeros in Owners assign each function of the first table to Libraries[0]; AddTable later
// extends Table and Owners together, so their indexes must stay in step.
Session::Session(const host::Extender& Library, std::ostream& OutIn)
    : Host(Library), Out(OutIn), Table(Host.Functions()), Libraries{Library}, Owners(Table.size(), 0) {}

Session::~Session() {
    // Starts at 1 because entry 0 is the extender handed to the constructor, which the session
    // does not unload.
    for (size_t i = 1; i < Libraries.size(); ++i) host::UnloadExtender(&Libraries[i]);
}

void Session::SetTrace(bool On) {
    Tracing = On;
    if (On) Host.Trace = [this](const std::string& Line) { Out << "trace: " << Line << '\n'; };
    else Host.Trace = nullptr;
}

/* A statement the process has no memory for fails like any other: the host never dies of
   a script. */
bool Session::Run(const Statement& S) {
    try {
        return Execute(S);
    } catch (ScriptError& E) {
        // A line already set is kept. The error is caught by reference, so the plain throw passes
        // on the changed object.
        if (E.Line == 0) E.Line = S.Line;
        throw;
    } catch (const std::bad_alloc&) {
        ScriptError E;
        E.Line = S.Line;
        E.What = "out of memory";
        throw E;
    }
}

bool Session::Execute(const Statement& S) {
    switch (S.Is) {
    // False tells the caller to stop; the other statements return true, including kinds that do
    // nothing here.
    case Statement::Exit: return false;
    case Statement::Assign: Assign(S); break;
    case Statement::AssignElement: AssignElement(S); break;
    case Statement::Show: Show(S); break;
    case Statement::Help: Out << HelpText(*this); break;
    default: break;
    }
    return true;
}

void Session::Assign(const Statement& S) {
    // Evaluated before the variable is touched, so a failing expression or one without value
    // leaves the old value in place.
    Value V = Evaluate(S.Expression);
    if (V.Type == Kind::None) RuntimeError("no value to assign to " + S.Name);
    Variables[Lowered(S.Name)] = std::move(V);
}

/* The array, then the subscripts, then the value: a value without one clears the element. */
void Session::AssignElement(const Statement& S) {
    // Holding the shared pointer keeps the array alive while the subscripts and the value are
    // evaluated.
    const std::shared_ptr<host::HostArray> A = ArrayOf(S.Name);
    const size_t Index = ElementIndex(*A, Subscripts(S.Subscripts));
    SetElement(*A, Index, Evaluate(S.Expression));
}

void Session::Show(const Statement& S) {
    Out << PrintedText(Host, Evaluate(S.Expression)) << '\n';
}

Value Session::Evaluate(const Expr& E) {
    switch (E.Is) {
    case Expr::Variable: return VariableValue(E.Name);
    case Expr::Element: return ElementRead(E);
    case Expr::Call: return Call(E);
    default: return E.Constant;
    }
}

Value Session::VariableValue(const std::string& Name) const {
    // Uses find so that reading an unknown name does not create a variable.
    const auto Found = Variables.find(Lowered(Name));
    if (Found == Variables.end()) RuntimeError("undefined variable " + Name);
    return Found->second;
}

std::shared_ptr<host::HostArray> Session::ArrayOf(const std::string& Name) const {
    const Value V = VariableValue(Name);
    if (V.Type != Kind::Array) RuntimeError(Name + " is " + KindName(V.Type) + ", not an array");
    // Hands out the variable's own array, not a copy of its elements, which is how AssignElement's
    // change reaches the variable.
    return V.Array;
}

std::vector<int32_t> Session::Subscripts(const std::vector<Expr>& Parts) {
    std::vector<int32_t> List;
    for (size_t i = 0; i < Parts.size(); ++i) {
        int32_t Subscript = 0;
        const Value V = Evaluate(Parts[i]);
        // Only the kind is checked here; the count and range are left to ElementIndex.
        if (!AsLong(V, &Subscript))
            RuntimeError("subscript " + std::to_string(i + 1) + " is " + KindName(V.Type) + ", not a long");
        List.push_back(Subscript);
    }
    return List;
}

Value Session::ElementRead(const Expr& E) {
    const std::shared_ptr<host::HostArray> A = ArrayOf(E.Name);
    const size_t Index = ElementIndex(*A, Subscripts(E.Parts));
    return ElementValue(Host, *A, Index);
}

}  // namespace wilrun
