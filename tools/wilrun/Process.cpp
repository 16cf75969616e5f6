/* Standard output with its first error kept, the closed-pipe signal and the interrupt. */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace wilrun {

const char* const InterruptedText = "wilrun: interrupted";

namespace {

/* The errno of a write that failed, EIO when the C library set none. The Windows C runtime
   reports a pipe whose reader has gone as EINVAL; the system's own error says what it was,
   and it is given as the EPIPE that the native build reports. */
void ClearErrors() {
    errno = 0;
#if defined(_WIN32)
    SetLastError(0);
#endif
}

int WriteError() {
#if defined(_WIN32)
    const DWORD System = GetLastError();
    if (System == ERROR_BROKEN_PIPE || System == ERROR_NO_DATA || System == ERROR_PIPE_NOT_CONNECTED) return EPIPE;
#endif
    return errno ? errno : EIO;
}

}  // namespace

bool CheckedOutput::Drain() {
    const size_t Pending = static_cast<size_t>(pptr() - pbase());
    if (FirstError) {
        setp(Buffer, Buffer + sizeof Buffer);
        return false;
    }
    ClearErrors();
    const bool Written = Pending == 0 || std::fwrite(pbase(), 1, Pending, Target) == Pending;
    setp(Buffer, Buffer + sizeof Buffer);
    if (!Written) FirstError = WriteError();
    return Written;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type C) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
    *pptr() = traits_type::to_char_type(C);
    pbump(1);
    return C;
}

int CheckedOutput::sync() {
    if (!Drain()) return -1;
    ClearErrors();
    if (std::fflush(Target) == 0) return 0;
    FirstError = WriteError();
    return -1;
}

std::string WriteErrorText(int Error) { return std::string("cannot write standard output: ") + std::strerror(Error); }

namespace {

#if defined(_WIN32)
/* Runs on a thread of its own that the system starts for Ctrl+C or Ctrl+Break. */
BOOL WINAPI OnConsoleControl(DWORD Event) {
    if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) return FALSE;
    const std::string Line = std::string(InterruptedText) + "\n"; /* text mode: CR LF */
    _write(2, Line.data(), static_cast<unsigned>(Line.size()));
    ExitProcess(InterruptedStatus);
    return TRUE;
}
#else
/* Only what is safe in a signal handler: write, then the default action. */
void OnInterrupt(int Signal) {
    ssize_t Ignored = write(2, InterruptedText, std::strlen(InterruptedText));
    Ignored = write(2, "\n", 1);
    (void)Ignored;
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}
#endif

}  // namespace

void SetUpProcess(CheckedOutput* Out) {
    std::cout.rdbuf(Out);
#if defined(_WIN32)
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnInterrupt);
#endif
}

}  // namespace wilrun
