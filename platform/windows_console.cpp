// The console of the Windows platform, standard error as on Linux. On a console the text goes
// out as UTF-16 through WriteConsoleW, so Cyrillic shows whatever the console's code page;
// redirected it is bytes, in UTF-8 or in the console's output code page. The closing pause.
#include <windows.h>

#include <string>

#include "formats/utf8_form.h"
#include "platform/windows_cleanup.h"
#include "platform/windows_names.h"
#include "platform/windows_platform.h"

namespace tc {
namespace {

constexpr UINT Cp866 = 866;
// WriteConsoleW takes no more at once on older consoles.
constexpr std::size_t ConsoleChunk = 8192;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::wstring asUtf16(std::span<const ConsolePiece> pieces) {
  std::wstring text;
  for (const ConsolePiece& piece : pieces) {
    if (piece.kind == TextKind::Native) {
      text += widen(piece.text);
      continue;
    }
    for (char byte : piece.text)
      text += static_cast<wchar_t>(cp866ToUnicode(static_cast<std::uint8_t>(byte)));
  }
  return text;
}

std::string inCodePage(const std::wstring& text, UINT page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int count = WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(page, 0, text.data(), size, bytes.data(), count, nullptr, nullptr);
  return bytes;
}

// The bytes of redirected text; the catalog's code page 866 bytes pass as they are to a
// console whose code page is 866.
std::string asBytes(std::span<const ConsolePiece> pieces, RedirectedText redirected) {
  std::string bytes;
  if (redirected == RedirectedText::Utf8) {
    for (const ConsolePiece& piece : pieces) {
      if (piece.kind == TextKind::Native) {
        bytes += piece.text;
      } else {
        appendCp866AsUtf8(piece.text, bytes);
      }
    }
    return bytes;
  }
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = GetOEMCP();
  if (page == CP_UTF8) return asBytes(pieces, RedirectedText::Utf8);
  for (const ConsolePiece& piece : pieces) {
    if (piece.kind == TextKind::Catalog && page == Cp866) {
      bytes += piece.text;
    } else {
      bytes += inCodePage(asUtf16(std::span<const ConsolePiece>(&piece, 1)), page);
    }
  }
  return bytes;
}

}  // namespace

WindowsPlatform::WindowsPlatform(RedirectedText redirected) : redirected_(redirected) {
  // No dialog for a drive without a disk: a failed open is told like any other.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  installControlHandler();
  consoleIsTerminal_ = isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

WindowsPlatform::~WindowsPlatform() = default;

int WindowsPlatform::writeText(void* handle, std::span<const ConsolePiece> pieces) const {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
  if (isConsole(handle)) {
    const std::wstring text = asUtf16(pieces);
    for (std::size_t at = 0; at < text.size(); at += ConsoleChunk) {
      const DWORD count = static_cast<DWORD>(std::min(ConsoleChunk, text.size() - at));
      DWORD written = 0;
      if (WriteConsoleW(handle, text.data() + at, count, &written, nullptr) == 0)
        return errnoOf(GetLastError());
    }
    return 0;
  }
  const std::string bytes = asBytes(pieces, redirected_);
  return writeAllTo(handle, bytes.data(), bytes.size());
}

void WindowsPlatform::writeConsole(std::span<const ConsolePiece> pieces) {
  // A console that cannot be written to is not the conversion's failure.
  writeText(GetStdHandle(STD_ERROR_HANDLE), pieces);
}

int WindowsPlatform::writeStandardOutput(std::span<const ConsolePiece> pieces) {
  return writeText(GetStdHandle(STD_OUTPUT_HANDLE), pieces);
}

bool WindowsPlatform::standardInputIsTerminal() const {
  return isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool WindowsPlatform::standardOutputIsTerminal() const {
  return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

// The wait is for a console window that closes with the program, as one opened for a
// double-click or a file dropped on the program does: the program is then its console's only
// process. In cmd.exe, PowerShell or a script the shell shares the console and nothing waits.
void WindowsPlatform::pause(std::chrono::milliseconds duration) {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  waitForControlOrKey(duration, GetStdHandle(STD_INPUT_HANDLE));
}

std::vector<std::string> utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(narrow(argv[i]));
  return arguments;
}

std::chrono::steady_clock::time_point WindowsPlatform::now() {
  return std::chrono::steady_clock::now();
}

}  // namespace tc
