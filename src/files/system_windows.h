// What the Windows side of the seams shares: names turned between the core's UTF-8 and the
// system's UTF-16, the system's words for an error, and the temporaries being written.
#pragma once

#include <windows.h>

#include <string>

namespace karvo::windows {

// The name in UTF-16, as the wide functions take it (CreateFileW, MoveFileExW).
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The words for the error: those the POSIX side gives where there is one for it ("No such
// file or directory"), the system's own otherwise.
std::string Words(DWORD error);

// The handle behind a C runtime descriptor, or INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd);
// A descriptor that owns the handle (closed with _close); -1, the handle closed, when none.
int DescriptorOf(HANDLE handle, int flags);

// The temporaries being written, by name, so that an interrupt can take them away; each is
// open with FILE_SHARE_DELETE, so it can be removed while open. Until it is done, none is
// made: Enlist says false.
bool EnlistTemporary(const std::wstring& name);
void DischargeTemporary(const std::wstring& name);
// Moves a listed temporary to its final name (MoveFileExW with the flags) and strikes it off
// the list: 0, or the system's error. After RemoveTemporariesNow, nothing moves.
DWORD MoveTemporary(const std::wstring& from, const std::wstring& to, DWORD flags);
// Removes every temporary still listed, and lets no new one be made or moved.
void RemoveTemporariesNow();

}  // namespace karvo::windows
