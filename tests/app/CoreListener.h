#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>

// A stand-in for the client core: listens on 127.0.0.1:11720 on its own thread, takes one
// connection and records every byte it receives until the peer closes it.
class CoreListener {
 public:
  enum class Reply {
    Answer,  // answers with a short HTTP response once the request is in
    Silent,  // never answers; waits for the peer to give up
  };

  // onRequest runs on the listener thread once 126 bytes have arrived, before any answer.
  explicit CoreListener(Reply reply, std::function<void()> onRequest = nullptr);
  ~CoreListener();
  CoreListener(const CoreListener&) = delete;
  CoreListener& operator=(const CoreListener&) = delete;

  bool Listening() const { return listenSocket_ != INVALID_SOCKET; }
  // Waits (at most timeoutMs) until the connection was closed by the peer; then the bytes.
  bool WaitForConnectionEnd(DWORD timeoutMs);
  const std::string& Received() const { return received_; }
  bool Accepted() const { return accepted_; }
  // Milliseconds from the whole request being in (the answer, if any, follows at once unless
  // onRequest holds it) to the peer's close, on this listener's clock: how long the peer held on,
  // without its start-up or its connecting. Read after WaitForConnectionEnd.
  DWORD RequestToCloseMs() const { return closedAt_ - requestAt_; }

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Serve();

  Reply reply_;
  std::function<void()> onRequest_;
  SOCKET listenSocket_ = INVALID_SOCKET;
  HANDLE stop_ = nullptr;  // owned
  HANDLE thread_ = nullptr;  // owned
  bool accepted_ = false;
  std::string received_;
  DWORD requestAt_ = 0;  // GetTickCount when the request was in
  DWORD closedAt_ = 0;   // GetTickCount when the peer closed
};
