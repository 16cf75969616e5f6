/* GoogleTest's own port settings for the Windows build. The compiler's Win32 thread model
   (cmake/mingw-i686.cmake) gives no std::mutex or std::condition_variable, which GoogleTest
   uses for one class only, Notification; this one waits on a Win32 event instead. */
#ifndef ZORBEL_GTEST_WIN32_CUSTOM_PORT_H
#define ZORBEL_GTEST_WIN32_CUSTOM_PORT_H

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

/* A one-time signal from one thread to those that wait for it (Notification.cpp). */
class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify();
    void WaitForNotification();

private:
    void* Event; /* a manual-reset event: once set, every wait returns */
};

}  // namespace internal
}  // namespace testing

#endif
