/*
 * Runs a one-connection loopback TCP server on its own thread. The constructor binds, listens and
 * starts Serve. Serve polls for a client and appends everything the client sends to received_.
 * Once kRequestBytes have arrived, it stamps requestAt_, runs onRequest_ and, for Reply::Answer,
 * sends a fixed empty HTTP 200. The stop_ event, checked every 50 ms, lets the destructor end the
 * thread. If any setup step fails, listenSocket_ stays invalid and no thread is started.
 */
#include "tests/app/CoreListener.h"

namespace {
constexpr u_short kCorePort = 11720;
constexpr size_t kRequestBytes = 126;
constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
}  // namespace

CoreListener::CoreListener(Reply reply, std::function<void()> onRequest)
    : reply_(reply), onRequest_(std::move(onRequest)) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  BOOL exclusive = TRUE;
  // Exclusive use makes bind fail when another socket holds the port, instead of sharing it, so
  // Listening() tells whether this object owns the port.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof(exclusive));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(kCorePort);
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(s, 1) != 0) {
    closesocket(s);
    return;
  }
  listenSocket_ = s;
  // The event is manual-reset and starts unsignaled, so once set, every later poll in Serve sees
  // it.
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &CoreListener::ThreadProc, this, 0, nullptr);
}

CoreListener::~CoreListener() {
  if (thread_) {
    SetEvent(stop_);
    // The wait is bounded at 10000 ms; Serve notices the event within one 50 ms step.
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
  }
  if (stop_) CloseHandle(stop_);
  if (listenSocket_ != INVALID_SOCKET) closesocket(listenSocket_);
  WSACleanup();
}

bool CoreListener::WaitForConnectionEnd(DWORD timeoutMs) {
  // The thread ends only after the peer closes or stop_ is set. This returns false if no thread
  // was started or if it still runs at the timeout.
  return thread_ && WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI CoreListener::ThreadProc(void* self) {
  static_cast<CoreListener*>(self)->Serve();
  return 0;
}

// Polls in short steps so that the destructor can stop a listener nobody connected to.
void CoreListener::Serve() {
  SOCKET client = INVALID_SOCKET;
  while (client == INVALID_SOCKET) {
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listenSocket_, &readable);
    timeval step = {0, 50 * 1000};
    // Winsock ignores select's first argument. The step is 50 ms, written as 50*1000 microseconds.
    if (select(0, &readable, nullptr, nullptr, &step) > 0) client = accept(listenSocket_, nullptr, nullptr);
  }
  accepted_ = true;
  bool answered = false;
  for (;;) {
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(client, &readable);
    timeval step = {0, 50 * 1000};
    // On a timeout or an error, loop back so that the stop check runs again.
    if (select(0, &readable, nullptr, nullptr, &step) <= 0) continue;
    char chunk[512];
    const int n = recv(client, chunk, sizeof(chunk), 0);
    if (n <= 0) {  // the peer closed the connection
      closedAt_ = GetTickCount();
      break;
    }
    received_.append(chunk, static_cast<size_t>(n));
    // answered keeps the callback and the reply to one time, even though more bytes may follow the
    // first 126.
    if (!answered && received_.size() >= kRequestBytes) {
      requestAt_ = GetTickCount();
      if (onRequest_) onRequest_();
      // sizeof includes the terminating NUL, which is not sent.
      if (reply_ == Reply::Answer) send(client, kAnswer, static_cast<int>(sizeof(kAnswer) - 1), 0);
      answered = true;
    }
  }
  closesocket(client);
}
