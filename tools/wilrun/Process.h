/* What wilrun sets up in its process before a script runs: standard output through a buffer
   that keeps the reason of the first write that failed, a closed pipe reported as a write
   error instead of ending the process, and an interrupt (Ctrl+C) that says so and ends with
   status 130. */
#ifndef WILRUN_PROCESS_H
#define WILRUN_PROCESS_H

#include <cstdio>
#include <streambuf>
#include <string>

namespace wilrun {

/* The status of a run that Ctrl+C ended, 128 plus the interrupt's signal number as a shell
   reports it; the Windows build exits with the same. */
constexpr int InterruptedStatus = 130;

/* "wilrun: interrupted", the line an interrupt prints on standard error. */
extern const char* const InterruptedText;

/* A stream buffer that writes to a C stream and stops at the first write that fails,
   keeping its errno (EIO when the C library gave none); what comes after is dropped, and the
   stream that uses it goes bad. */
class CheckedOutput : public std::streambuf {
public:
    explicit CheckedOutput(std::FILE* To) : Target(To) { setp(Buffer, Buffer + sizeof Buffer); }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;
    ~CheckedOutput() override { sync(); }

    /* 0 while every write succeeded, else the errno of the first that failed. */
    int Error() const { return FirstError; }

protected:
    int_type overflow(int_type C) override;
    int sync() override;

private:
    std::FILE* Target;
    int FirstError = 0;
    char Buffer[1 << 16];

    bool Drain();
};

/* Points std::cout at Out, ignores the closed-pipe signal (a write to a closed pipe then
   fails with EPIPE), and makes an interrupt print InterruptedText on standard error and end
   the process with InterruptedStatus: a console control handler on Windows, SIGINT
   elsewhere (re-raised after the line, so that a shell sees the process interrupted). */
void SetUpProcess(CheckedOutput* Out);

/* "cannot write standard output: REASON", the reason the C library's text for Error. */
std::string WriteErrorText(int Error);

}  // namespace wilrun

#endif
