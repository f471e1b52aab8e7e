// TCP connections and the line reader, against socket pairs and loopback listeners.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "interpreter/cmd_network.h"
#include "net/net.h"
#include "screen/config.h"
#include "support/cases.h"
#include "support/fixture.h"
#include "support/net_server.h"

namespace {

using namespace std::string_literals;

class TcpTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::ResetAll(); }
  void TearDown() override { net::NetReset(); }
};

// A connected pair: the reader side and the peer the test writes to.
struct Pair {
  // Both ends stay -1 if socketpair fails.
  int reader = -1;
  int peer = -1;
  Pair() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
      reader = ends[0];
      peer = ends[1];
    }
  }
  ~Pair() {
    if (reader >= 0) close(reader);
    ClosePeer();
  }
  // Fails the test if the write sends fewer bytes than asked; being void lets it use ASSERT_EQ.
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Closing the peer makes the reader see the end of the stream. Setting -1 keeps the destructor
  // from closing it a second time.
  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
};

TEST_F(TcpTest, LineRules) {
  struct Case {
    std::string sent;
    std::vector<std::string> lines;  // what comes back before the reader fails
  };
  // A line ends at a line feed, and only one carriage return before it is dropped; a lone CR and a
  // NUL stay in the line. Text left at the end of the stream comes as a last line, and empty input
  // gives no line at all.
  const Case cases[] = {
      {"abc\r\n", {"abc"}},
      {"abc\n", {"abc"}},
      {"abc\r\r\n", {"abc\r"}},
      {"a\rb\n", {"a\rb"}},
      {"a\0b\n"s, {"a\0b"s}},
      {"abc", {"abc"}},
      {"one\ntwo\r\n\nthree", {"one", "two", "", "three"}},
      {"", {}},
  };
  testing_support::ForEachCase(cases, &Case::sent, [&](const Case& c) {
    Pair pair;
    pair.Send(c.sent);
    // The peer is closed before reading, so every read ends at the end of the stream instead of
    // waiting out the idle limit.
    pair.ClosePeer();
    auto reader = net::LineReaderNew(pair.reader);
    std::string line;
    for (const std::string& expected : c.lines) {
      ASSERT_TRUE(net::LineReaderReadLine(reader.get(), line, 5));
      EXPECT_EQ(line, expected);
    }
    // After the end every read fails again with an empty line.
    EXPECT_FALSE(net::LineReaderReadLine(reader.get(), line, 5));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(net::LineReaderReadLine(reader.get(), line, 5));
  });
}

TEST_F(TcpTest, BytesOneByOne) {
  Pair pair;
  pair.Send("xy");
  pair.ClosePeer();
  auto reader = net::LineReaderNew(pair.reader);
  // A new reader has nothing buffered: count is 0 and position is 4096.
  EXPECT_EQ(reader->position, 4096);
  EXPECT_EQ(reader->count, 0);
  uint8_t byte = 9;
  ASSERT_TRUE(net::LineReaderGetByte(reader.get(), byte));
  EXPECT_EQ(byte, 'x');
  EXPECT_TRUE(net::LineReaderHasData(reader.get()));
  ASSERT_TRUE(net::LineReaderGetByte(reader.get(), byte));
  EXPECT_EQ(byte, 'y');
  // At the end of the stream, the failing read sets the byte to 0.
  EXPECT_FALSE(net::LineReaderGetByte(reader.get(), byte));
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(reader->count, 0);
  // A null reader fails every call instead of being dereferenced.
  EXPECT_FALSE(net::LineReaderHasData(nullptr));
  EXPECT_FALSE(net::LineReaderGetByte(nullptr, byte));
  std::string line;
  EXPECT_FALSE(net::LineReaderReadLine(nullptr, line, 0));
}

TEST_F(TcpTest, LongLinesComeWholeUpToTheLimit) {
  Pair pair;
  // The writer runs on its own thread because 1.5 MB is more than the socket pair can buffer; its
  // writes go through only as the reader drains them.
  std::thread writer([&] {
    std::string lines = std::string(1500000, 'z') + "\r\n" + std::string(5000, 'y') + "\nok\r\n" +
                        std::string(1001, 'x') + "\r\n" + std::string(1001, 'w') + "\n";
    size_t sent = 0;
    while (sent < lines.size()) {
      ssize_t n = write(pair.peer, lines.data() + sent, lines.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  });
  auto reader = net::LineReaderNew(pair.reader);
  std::string line;
  // ReadLine takes no length limit, so a line of 1500000 bytes comes back whole.
  ASSERT_TRUE(net::LineReaderReadLine(reader.get(), line, 10));
  EXPECT_EQ(line, std::string(1500000, 'z'));
  // A line past the limit is skipped to its end; the next one comes as it is.
  EXPECT_EQ(net::LineReaderReadLineUpTo(reader.get(), line, 10, 1000), net::LineResult::TooLong);
  EXPECT_EQ(line, "");
  EXPECT_EQ(net::LineReaderReadLineUpTo(reader.get(), line, 10, 1000), net::LineResult::Line);
  EXPECT_EQ(line, "ok");
  // The carriage return that ends a line does not count.
  EXPECT_EQ(net::LineReaderReadLineUpTo(reader.get(), line, 10, 1001), net::LineResult::Line);
  EXPECT_EQ(line.size(), 1001u);
  EXPECT_EQ(net::LineReaderReadLineUpTo(reader.get(), line, 10, 1000), net::LineResult::TooLong);
  writer.join();
}

// Limit 1 with a silent peer makes the read fail after at least 1000 ms, keeping the partial text.
TEST_F(TcpTest, IdleTimeIsCountedOverTheWholeLine) {
  // With limit 1 a silent peer fails the read after at least 10 idle passes, and the
  // text that did arrive stays in the line.
  Pair pair;
  pair.Send("par");
  auto reader = net::LineReaderNew(pair.reader);
  std::string line;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(net::LineReaderReadLine(reader.get(), line, 1));
  EXPECT_EQ(line, "par");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

  // Gaps add up: each is short, but together they pass the limit.
  Pair slow;
  auto slowReader = net::LineReaderNew(slow.reader);
  std::thread trickle([&] {
    for (int i = 0; i < 15; ++i) {
      slow.Send("a");
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  EXPECT_FALSE(net::LineReaderReadLine(slowReader.get(), line, 1));
  EXPECT_FALSE(line.empty());
  trickle.join();
}

TEST_F(TcpTest, AnIdleCheckEndsTheWait) {
  Pair pair;
  auto reader = net::LineReaderNew(pair.reader);
  int calls = 0;
  // The check returns true on its first two calls and false on the third, which ends the wait;
  // both reads below stop after exactly three calls.
  net::IdleCheck idle = [&calls] { return ++calls < 3; };
  std::string line;
  // Limit 0 here, so only the idle check ends the wait.
  EXPECT_FALSE(net::LineReaderReadLine(reader.get(), line, 0, &idle));
  EXPECT_EQ(calls, 3);
  char buffer[8];
  calls = 0;
  // The wait is ended by the check before any byte arrives, so Take hands out nothing.
  EXPECT_EQ(net::LineReaderTake(reader.get(), buffer, sizeof buffer, &idle), 0u);
  EXPECT_EQ(calls, 3);
}

TEST_F(TcpTest, TakeHandsOutBytesInOrder) {
  Pair pair;
  std::string data = testing_support::PatternBytes(20000, 7);
  std::thread writer([&] {
    pair.Send(data);
    pair.ClosePeer();
  });
  auto reader = net::LineReaderNew(pair.reader);
  uint8_t first = 0;
  ASSERT_TRUE(net::LineReaderGetByte(reader.get(), first));
  std::string rest(30000, '\0');
  // Take returns fewer bytes than the 30000 asked for when the peer closes first; here that is
  // 19999, everything after the byte GetByte already took.
  size_t taken = net::LineReaderTake(reader.get(), rest.data(), rest.size(), nullptr);
  writer.join();
  ASSERT_EQ(taken, data.size() - 1);
  EXPECT_EQ(static_cast<char>(first) + rest.substr(0, taken), data);
}

TEST_F(TcpTest, SendingTextsAndLines) {
  Pair pair;
  // An empty text sends nothing and fails. An empty line still sends a CR LF and succeeds.
  EXPECT_FALSE(net::TcpSendText(pair.reader, ""));
  EXPECT_TRUE(net::TcpSendLine(pair.reader, ""));
  EXPECT_TRUE(net::TcpSendText(pair.reader, "ab"));
  EXPECT_TRUE(net::TcpSendLine(pair.reader, "cd"));
  char buffer[16] = {};
  ssize_t n = read(pair.peer, buffer, sizeof buffer);
  // All three sends arrive in order: the CR LF of the empty line, "ab", then "cd" and its CR LF.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "\r\nabcd\r\n");
  pair.ClosePeer();
  // A send to a closed peer fails without ending the program (no SIGPIPE).
  EXPECT_FALSE(net::TcpSendText(pair.reader, "lost"));
}

TEST_F(TcpTest, ResolvingHostTexts) {
  // The address comes back in network byte order.
  EXPECT_EQ(net::NetResolve("127.0.0.1"), htonl(0x7F000001));
  EXPECT_EQ(net::NetResolve("localhost"), htonl(0x7F000001));
  // A text beginning with a digit is never looked up by name.
  EXPECT_EQ(net::NetResolve("3dhost"), 0xFFFFFFFFu);
  // Empty text, text over 128 characters, an embedded NUL and a name that does not resolve all
  // give 0.
  EXPECT_EQ(net::NetResolve(""), 0u);
  EXPECT_EQ(net::NetResolve(std::string(129, 'a')), 0u);
  EXPECT_EQ(net::NetResolve("local\0host"s), 0u);
  EXPECT_EQ(net::NetResolve("no-such-host.invalid"), 0u);
}

TEST_F(TcpTest, FailedConnectionsLeaveNoSocketOpen) {
  int listening = net::TcpListen(0);
  ASSERT_GE(listening, 0);
  net::TcpClose(listening);
  // Counted after the first listener is closed, so the count must be the same after the failed
  // connects below.
  int before = testing_support::OpenDescriptorCount();
  // These three hosts fail before any connection: one starts with a digit, one does not resolve,
  // and one is over the 128-character limit NetResolve shows.
  for (const std::string& host : {"3dhost"s, "no-such-host.invalid"s, std::string(200, 'h')})
    EXPECT_EQ(net::TcpConnect(host, 80), -1);
  // A port nobody listens on: take one and close it.
  int spare = net::TcpListen(0);
  ASSERT_GE(spare, 0);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(spare, reinterpret_cast<sockaddr*>(&address), &length);
  uint16_t port = ntohs(address.sin_port);
  net::TcpClose(spare);
  EXPECT_EQ(net::TcpConnect("127.0.0.1", port), -1);
  EXPECT_EQ(testing_support::OpenDescriptorCount(), before);
}

TEST_F(TcpTest, ListenAcceptAndTheReadableWait) {
  testing_support::TempFolder config;
  testing_support::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  // The setting comes to the network through the program's hooks.
  interpreter::NetworkHooksInstall();
  using Setting = std::pair<const char*, int32_t>;
  const Setting settings[] = {
      {"", 20000}, {"abc", 20000}, {"0", 0}, {"5000", 5000}, {"15x", 20000}};
  // Before any outgoing connection the wait is 0.
  EXPECT_EQ(net::ReadableWait(), 0);
  testing_support::ForEachCase(settings, &Setting::first, [&](const Setting& c) {
    const auto& [value, wait] = c;
    // The ini file is rewritten before each connect, and ReadableWait is checked right after it,
    // so the setting must be read at connect time.
    config.Write("Orvalo/Orvalo.ini", "[ORVALO]\r\nTIMEOUT_REDE=" + std::string(value) + "\r\n");
    int listening = net::TcpListen(0);
    ASSERT_GE(listening, 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    int client = net::TcpConnect("127.0.0.1", ntohs(address.sin_port));
    ASSERT_GE(client, 0);
    EXPECT_EQ(net::ReadableWait(), wait);
    int accepted = net::TcpAccept(listening);
    ASSERT_GE(accepted, 0);
    // Nothing has been sent yet, so the accepted socket is not readable.
    EXPECT_FALSE(net::TcpReadable(accepted));
    EXPECT_TRUE(net::TcpSendLine(client, "ola"));
    auto reader = net::LineReaderNew(accepted);
    std::string line;
    EXPECT_TRUE(net::LineReaderReadLine(reader.get(), line, 5));
    EXPECT_EQ(line, "ola");
    net::TcpClose(client);
    net::TcpClose(accepted);
    net::TcpClose(listening);
  });
}

TEST_F(TcpTest, StartsAreCounted) {
  EXPECT_TRUE(net::NetStart());
  EXPECT_TRUE(net::NetStart());
  // Each start adds one to the count.
  EXPECT_EQ(net::NetStartCount(), 2);
  net::NetStop();
  net::NetStop();
  net::NetStop();
  // Extra stops do not take the count below zero.
  EXPECT_EQ(net::NetStartCount(), 0);
}

}  // namespace
