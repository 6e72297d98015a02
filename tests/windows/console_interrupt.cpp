// A console's Ctrl+C for interrupted_export.sh, under wine with the rest of the Windows tree:
//   console_interrupt FOLDER PATTERN PROGRAM [ARGUMENT...]
// runs PROGRAM on a console of its own (standard output and error into out.txt and err.txt of
// the current folder), waits until a second file matching PATTERN (a writer's temporary) has
// shown in FOLDER, so that one output is done and the next one is being written, and sends
// the console Ctrl+C as a press of the keys does. Prints PROGRAM's exit status as 0x%08X;
// exit 1 when the program ended first, could not be started, or did not end after it.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::wstring Quoted(const wchar_t* argument) {
    std::wstring quoted = L"\"";
    for (const wchar_t* c = argument; *c; ++c) {
        if (*c == L'"') quoted += L'\\';
        quoted += *c;
    }
    return quoted + L"\"";
}

HANDLE Inheritable(const wchar_t* name, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The names in FOLDER that match PATTERN now.
std::set<std::wstring> Matching(const std::wstring& folder, const std::wstring& pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.insert(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_interrupt FOLDER PATTERN PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::wstring folder = argv[1], pattern = argv[2];
    // Started from a shell without a terminal, a program under wine has no console to share:
    // this one makes its own, which the program inherits.
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "console_interrupt: no console (%lu)\n", GetLastError());
        return 1;
    }
    std::wstring command = Quoted(argv[3]);
    for (int i = 4; i < argc; ++i) command += L" " + Quoted(argv[i]);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    start.hStdOutput = Inheritable(L"out.txt", GENERIC_WRITE, CREATE_ALWAYS);
    start.hStdError = Inheritable(L"err.txt", GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &child)) {
        std::fprintf(stderr, "console_interrupt: the program did not start (%lu)\n",
                     GetLastError());
        return 1;
    }
    // Only now: a process started while Ctrl+C is ignored ignores it too.
    SetConsoleCtrlHandler(nullptr, TRUE);
    std::set<std::wstring> seen;
    while (seen.size() < 2) {
        if (WaitForSingleObject(child.hProcess, 1) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "console_interrupt: the program ended before its second output\n");
            return 1;
        }
        for (const std::wstring& name : Matching(folder, pattern)) seen.insert(name);
    }
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::fprintf(stderr, "console_interrupt: no Ctrl+C (%lu)\n", GetLastError());
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "console_interrupt: still running a minute after Ctrl+C\n");
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    std::printf("0x%08lX\n", status);
    return 0;
}
