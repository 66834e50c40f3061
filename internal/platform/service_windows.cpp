// The Windows service host: the service control manager behind ServiceManager, the dispatcher, and Run's choice between console and service.
#include <windows.h>
#include <tlhelp32.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "internal/common/log.hpp"
#include "internal/platform/platform.hpp"
#include "internal/platform/service_control.hpp"
#include "internal/platform/service_execute.hpp"
#include "internal/platform/service_log.hpp"

namespace wardmere::platform {
namespace {

// Puts the Win32 service API behind the portable interfaces and decides how the program runs. Run
// looks at the parent process and either stays in the console or hands serviceMain to the
// dispatcher, which calls it back on another thread; controlHandler then feeds requests into the
// queue that Execute reads, and Win32Reporter carries the states back. Control takes the other
// path, through connectManager to handles that the wrapper objects own. Strings are UTF-8 on the
// portable side and UTF-16 at the API, and failures travel as an error number with its text.
std::wstring widen(const std::string& text) {
  // The conversion call treats a zero length as an error, so empty text returns early.
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminating null is counted, so "ab"
  // gives 2 and the string holds exactly the text.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// Turns an error number into the system's message, or into "Windows error N" when the system has
// none. The trailing full stop and line break of system messages are trimmed, so the text can
// stand inside a longer one.
ServiceFailure failureOf(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length) : L"Windows error " + std::to_wstring(code);
  // FormatMessageW allocated this buffer with LocalAlloc; the text was copied out above, so it can
  // be freed here.
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
  return ServiceFailure{code, narrow(text)};
}

// Must be called straight after the failed call, because a further API call may overwrite the
// thread's last error.
ServiceFailure lastFailure() { return failureOf(GetLastError()); }

DWORD win32StartType(StartType type) {
  switch (type) {
    case StartType::Automatic:
      return SERVICE_AUTO_START;
    case StartType::Manual:
      return SERVICE_DEMAND_START;
    case StartType::Disabled:
      return SERVICE_DISABLED;
  }
  return SERVICE_AUTO_START;
}

// Whatever is neither automatic nor disabled counts as Manual, so writing a queried configuration
// back through changeConfig stores such a type as SERVICE_DEMAND_START.
StartType startTypeOf(DWORD type) {
  if (type == SERVICE_AUTO_START) return StartType::Automatic;
  if (type == SERVICE_DISABLED) return StartType::Disabled;
  return StartType::Manual;
}

// The paused state and the pending states around it have no counterpart here and come out as
// Stopped.
ServiceState stateOf(DWORD state) {
  switch (state) {
    case SERVICE_START_PENDING:
      return ServiceState::StartPending;
    case SERVICE_STOP_PENDING:
      return ServiceState::StopPending;
    case SERVICE_RUNNING:
      return ServiceState::Running;
    default:
      return ServiceState::Stopped;
  }
}

DWORD win32State(ServiceState state) {
  switch (state) {
    case ServiceState::StartPending:
      return SERVICE_START_PENDING;
    case ServiceState::StopPending:
      return SERVICE_STOP_PENDING;
    case ServiceState::Running:
      return SERVICE_RUNNING;
    case ServiceState::Stopped:
      return SERVICE_STOPPED;
  }
  return SERVICE_STOPPED;
}

// Owns its handle and closes it on destruction. Each method makes its call and, on failure, reads
// the last error before anything else can replace it.
class WindowsService final : public ServiceHandle {
 public:
  explicit WindowsService(SC_HANDLE handle) : handle_(handle) {}
  ~WindowsService() override { CloseServiceHandle(handle_); }

  ServiceResult<ServiceConfig> queryConfig() override {
    DWORD needed = 0;
    // This call is expected to fail: it only stores the needed size. The structure's string
    // pointers point into the same buffer, so they are converted to strings before it is freed.
    QueryServiceConfigW(handle_, nullptr, 0, &needed);
    std::vector<unsigned char> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(handle_, config, needed, &needed)) return std::unexpected(lastFailure());
    return ServiceConfig{narrow(config->lpBinaryPathName ? config->lpBinaryPathName : L""),
                         narrow(config->lpDisplayName ? config->lpDisplayName : L""),
                         startTypeOf(config->dwStartType)};
  }

  ServiceResult<void> changeConfig(const ServiceConfig& config) override {
    const std::wstring commandLine = widen(config.commandLine);
    const std::wstring displayName = widen(config.displayName);
    // SERVICE_NO_CHANGE and the null arguments keep the service type, error control, dependencies
    // and account as they are; only the start type, command line and display name are replaced.
    if (!ChangeServiceConfigW(handle_, SERVICE_NO_CHANGE, win32StartType(config.startType), SERVICE_NO_CHANGE,
                              commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              displayName.c_str())) {
      return std::unexpected(lastFailure());
    }
    return {};
  }

  ServiceResult<void> setDescription(const std::string& description) override {
    std::wstring text = widen(description);
    // The structure takes a non-const pointer, so it points at a local copy that lives until the
    // call returns.
    SERVICE_DESCRIPTIONW info{text.data()};
    if (!ChangeServiceConfig2W(handle_, SERVICE_CONFIG_DESCRIPTION, &info)) return std::unexpected(lastFailure());
    return {};
  }

  ServiceResult<void> setRecovery(const RecoverySettings& recovery) override {
    // The delay is given in milliseconds, so 5 seconds become 5000. The product must fit 32 bits,
    // which limits the delay to 4294967 seconds.
    SC_ACTION restart{SC_ACTION_RESTART, recovery.restartDelaySeconds * 1000};
    SERVICE_FAILURE_ACTIONSW actions{};
    actions.dwResetPeriod = recovery.resetPeriodSeconds;
    // One action is enough for repeated failures, because the service control manager repeats the
    // last action once the failure count exceeds the number of actions.
    actions.cActions = 1;
    actions.lpsaActions = &restart;
    if (!ChangeServiceConfig2W(handle_, SERVICE_CONFIG_FAILURE_ACTIONS, &actions)) {
      return std::unexpected(lastFailure());
    }
    return {};
  }

  ServiceResult<ServiceState> queryStatus() override {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(handle_, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                              &needed)) {
      return std::unexpected(lastFailure());
    }
    return stateOf(status.dwCurrentState);
  }

  ServiceResult<void> start() override {
    if (!StartServiceW(handle_, 0, nullptr)) return std::unexpected(lastFailure());
    return {};
  }

  ServiceResult<void> stop() override {
    SERVICE_STATUS status{};
    // Success means the request was delivered, not that the service has stopped; whoever needs
    // that must poll queryStatus.
    if (!ControlService(handle_, SERVICE_CONTROL_STOP, &status)) return std::unexpected(lastFailure());
    return {};
  }

  ServiceResult<void> remove() override {
    // Only marks the service for deletion: it disappears once it has stopped and its open handles
    // are closed, this one included.
    if (!DeleteService(handle_)) return std::unexpected(lastFailure());
    return {};
  }

 private:
  SC_HANDLE handle_;
};

class WindowsManager final : public ServiceManager {
 public:
  explicit WindowsManager(SC_HANDLE handle) : handle_(handle) {}
  ~WindowsManager() override { CloseServiceHandle(handle_); }

  ServiceResult<std::unique_ptr<ServiceHandle>> open(const std::string& name) override {
    // One handle serves every method of WindowsService, so all rights are asked for here and a
    // caller lacking them fails at opening.
    SC_HANDLE service = OpenServiceW(handle_, widen(name).c_str(), SERVICE_ALL_ACCESS);
    if (service == nullptr) return std::unexpected(lastFailure());
    return std::make_unique<WindowsService>(service);
  }

  ServiceResult<std::unique_ptr<ServiceHandle>> create(const std::string& name, const ServiceConfig& config) override {
    // The null account name makes the service run as LocalSystem.
    SC_HANDLE service = CreateServiceW(handle_, widen(name).c_str(), widen(config.displayName).c_str(),
                                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, win32StartType(config.startType),
                                       SERVICE_ERROR_NORMAL, widen(config.commandLine).c_str(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
    if (service == nullptr) return std::unexpected(lastFailure());
    return std::make_unique<WindowsService>(service);
  }

 private:
  SC_HANDLE handle_;
};

ServiceResult<std::unique_ptr<ServiceManager>> connectManager() {
  // Full access normally needs an elevated process, so without it an action ends here, before a
  // service is opened.
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return std::unexpected(lastFailure());
  return std::make_unique<WindowsManager>(manager);
}

Result<std::filesystem::path> programPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(lastFailure().text);
    // A truncated path returns the buffer's size, so only a smaller length proves that the whole
    // path fitted. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A process started by the service control manager has services.exe for its
// parent. (Windows runs services in session 0 too, but Wine in the desktop's
// session, so the session tells nothing there.)
Result<bool> isWindowsService() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return fail(lastFailure().text);
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  const DWORD self = GetCurrentProcessId();
  // Two walks are needed because the parent may be listed before or after this process. The first
  // finds the parent's id, the second looks up its program name.
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  bool parentIsServices = false;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent) parentIsServices = _wcsicmp(entry.szExeFile, L"services.exe") == 0;
  }
  CloseHandle(snapshot);
  return parentIsServices;
}

// The dispatcher calls serviceMain without a context, so the handler lives here
// for the length of the dispatch.
handler* activeHandler = nullptr;

class Win32Reporter final : public StatusReporter {
 public:
  explicit Win32Reporter(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}
  void report(const ServiceStatus& status) override {
    SERVICE_STATUS win32{};
    win32.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    win32.dwCurrentState = win32State(status.state);
    win32.dwControlsAccepted = status.acceptsStop ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // The hint is in milliseconds: a pending state announces up to ten seconds until the next
    // report, Running none.
    win32.dwWaitHint = status.state == ServiceState::Running ? 0 : 10000;
    SetServiceStatus(handle_, &win32);
  }

 private:
  SERVICE_STATUS_HANDLE handle_;
};

// Called on the dispatcher's thread, so it only queues the request and returns; Execute answers on
// the service's thread. The context is the queue given at registration.
DWORD WINAPI controlHandler(DWORD control, DWORD, LPVOID, LPVOID context) {
  auto* requests = static_cast<ServiceRequests*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
      requests->push(ServiceCommand::Stop);
      break;
    case SERVICE_CONTROL_SHUTDOWN:
      requests->push(ServiceCommand::Shutdown);
      break;
    case SERVICE_CONTROL_INTERROGATE:
      requests->push(ServiceCommand::Interrogate);
      break;
    default:
      requests->push(ServiceCommand::Other);
      break;
  }
  return NO_ERROR;
}

void WINAPI serviceMain(DWORD argc, LPWSTR* argv) {
  std::vector<std::string> arguments;
  for (DWORD i = 0; i < argc; ++i) arguments.push_back(narrow(argv[i]));
  ServiceRequests requests;
  // The queue must exist before this call, since a control request may arrive as soon as the
  // handler is registered.
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(widen(kServiceName).c_str(), controlHandler, &requests);
  if (handle == nullptr) return;
  Win32Reporter reporter(handle);
  const ServiceExit exit = activeHandler->Execute(arguments, requests, reporter);

  // The final Stopped report is made here because it carries the exit code. A result of {true, 1}
  // becomes ERROR_SERVICE_SPECIFIC_ERROR with specific code 1; {false, 0} becomes a plain 0.
  // Nothing should follow it, as the process may end once it is reported.
  SERVICE_STATUS stopped{};
  stopped.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  stopped.dwCurrentState = SERVICE_STOPPED;
  stopped.dwWin32ExitCode = exit.serviceSpecific ? ERROR_SERVICE_SPECIFIC_ERROR : exit.exitCode;
  stopped.dwServiceSpecificExitCode = exit.serviceSpecific ? exit.exitCode : 0;
  SetServiceStatus(handle, &stopped);
}

Status runService(const RunFunction& run) {
  auto program = programPath();
  if (!program) return std::unexpected(program.error());
  const std::filesystem::path folder = program->parent_path();
  std::error_code problem;
  // Windows starts services in the system directory, so relative paths would otherwise resolve
  // there instead of beside the program.
  std::filesystem::current_path(folder, problem);
  if (problem) return fail("chdir " + folder.string() + ": " + problem.message());
  auto serviceLog = ServiceLog::Open(folder);
  if (!serviceLog) return std::unexpected(serviceLog.error());
  // Shared, so that the logger's callback can be copied and the log stays open as long as a copy
  // exists.
  std::shared_ptr<ServiceLog> lines = std::move(*serviceLog);
  log::setDefault(std::make_shared<log::Logger>([lines](std::string_view line) { lines->write(line); }));

  handler serviceHandler{run};
  activeHandler = &serviceHandler;
  std::wstring name = widen(kServiceName);
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), serviceMain}, {nullptr, nullptr}};
  Status result;
  // Blocks until the service has stopped, so `serviceHandler`, `name` and `table` may be locals.
  // activeHandler has to be set before, because serviceMain reads it.
  if (!StartServiceCtrlDispatcherW(table)) result = fail(lastFailure().text);
  activeHandler = nullptr;
  return result;
}

}  // namespace

Status Run(const RunFunction& run) {
  auto service = isWindowsService();
  if (!service) return std::unexpected(service.error());
  if (!*service) return console(run);
  return runService(run);
}

Status Control(const std::string& action, const std::string& configPath) {
  auto program = programPath();
  // A failed path lookup leaves the path empty and counts as an error only for install, which
  // registers that path.
  const ControlContext context{connectManager, program ? program->string() : std::string(), {}};
  if (!program && action == "install") return std::unexpected(program.error());
  return controlService(context, action, configPath);
}

}  // namespace wardmere::platform
