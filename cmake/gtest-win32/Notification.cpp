/* GoogleTest's Notification on a Win32 event, for the Win32 thread model (gtest-port.h of
   this folder). windows.h stays here, out of every test that includes gtest.h. */
#include <windows.h>

#include "gtest/internal/custom/gtest-port.h"

namespace testing {
namespace internal {

Notification::Notification() : Event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() {
    if (Event) CloseHandle(Event);
}

void Notification::Notify() { SetEvent(Event); }

void Notification::WaitForNotification() { WaitForSingleObject(Event, INFINITE); }

}  // namespace internal
}  // namespace testing
