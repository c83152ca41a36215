// A Windows setup program of the family for the demo and the tests of the Windows road
// (run through wine). Run as the installer runs a setup:
//
//   qcrsetup.exe /RUN=false [/NOCANCEL /SILENT] [/MERGETASKS=!fbserver] /DIR=<family folder>
//
// it records its arguments, one a line, in "<code>.args" (in the folder named by
// NUVATO_DEMO_SETUP_LOG, a folder of this computer, else in "<family folder>\SetupLogs"),
// then writes the product executable it carries (resource DEMO_PRODUCT) as
// "<family folder>\<install folder>\<executable>". Without /DIR= it installs nothing and
// ends with exit code 2.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef DEMO_CODE
#error "DEMO_CODE, DEMO_FOLDER and DEMO_EXE name the product"
#endif

namespace {

// The product's names come as bare words: DEMO_CODE=qcr, DEMO_FOLDER=Erp, DEMO_EXE=nerpapp.exe.
#define DEMO_WIDE2(x) L## #x
#define DEMO_WIDE(x) DEMO_WIDE2(x)

std::wstring withSlash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder;
}

// Creates the folder and its parents; true when it is there.
bool makeFolders(const std::wstring &folder)
{
    for (size_t at = 0; (at = folder.find_first_of(L"\\/", at + 1)) != std::wstring::npos;) {
        const std::wstring part = folder.substr(0, at);
        if (part.size() > 2)
            CreateDirectoryW(part.c_str(), nullptr);
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool writeFile(const std::wstring &name, const void *data, DWORD size)
{
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data, size, &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The log folder: NUVATO_DEMO_SETUP_LOG (a path of this computer: through wine's
// drive Z:) or the family folder's "SetupLogs".
std::wstring logFolder(const std::wstring &family)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(L"NUVATO_DEMO_SETUP_LOG", value, 1024);
    if (length == 0 || length >= 1024)
        return family + L"SetupLogs\\";
    std::wstring folder(value, length);
    if (folder[0] == L'/')
        folder = L"Z:" + folder;
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    return withSlash(folder);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    std::wstring family;
    for (const std::wstring &argument : arguments)
        if (argument.rfind(L"/DIR=", 0) == 0)
            family = withSlash(argument.substr(5));
    if (family.empty()) {
        std::fprintf(stderr, "no /DIR= given: nothing installed\n");
        return 2;
    }

    const std::wstring logs = logFolder(family);
    if (!makeFolders(logs))
        return 3;
    std::string recorded;
    for (const std::wstring &argument : arguments)
        recorded += utf8(argument) + '\n';
    if (!writeFile(logs + DEMO_WIDE(DEMO_CODE) L".args", recorded.data(), DWORD(recorded.size())))
        return 3;

    HRSRC found = FindResourceW(nullptr, L"DEMO_PRODUCT", MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return 4;
    const std::wstring folder = family + DEMO_WIDE(DEMO_FOLDER) L"\\";
    if (!makeFolders(folder) || !writeFile(folder + DEMO_WIDE(DEMO_EXE), bytes, SizeofResource(nullptr, found)))
        return 5;
    return 0;
}
