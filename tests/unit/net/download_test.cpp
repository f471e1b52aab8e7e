// Downloads as TRAZDAREDE makes them, against the fault-injecting server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "interpreter/cmd_network.h"
#include "net/http.h"
#include "net/net.h"
#include "screen/screen.h"
#include "support/cases.h"
#include "support/file_size_limit.h"
#include "support/fixture.h"
#include "support/net_server.h"

namespace {

using testing_support::HttpTestServer;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// Reads the file as binary so CR LF pairs and NUL bytes come back unchanged; a file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each test gets its own work folder, which holds the downloaded targets and the trace file, and
// its own root folder, which the loopback server serves under /data.
class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The trace file lives in the work folder; Traced and Said read back what the download wrote
    // to it.
    trace_ = std::make_unique<ScopedEnv>("ORVALO_TRACE", (work_.path() / "trace").string());
    testing_support::ResetAll();
    std::filesystem::create_directories(root_.path());
    // 300000 bytes. With blocks of 51200 bytes this spans six blocks, the last one partial.
    // exact.bin is exactly two blocks, so its end falls on a block edge.
    big_ = testing_support::PatternBytes(300000, 11);
    root_.Write("big.bin", big_);
    root_.Write("hello.txt", "hello\r\nworld\r\n");
    root_.Write("exact.bin", testing_support::PatternBytes(net::kDownloadBlock * 2, 3));
    // The server is started only after the files it serves are written.
    server_ = std::make_unique<HttpTestServer>(root_.path().string());
    ASSERT_TRUE(server_->started());
  }
  // Network state is reset after every test, whether it passed or failed.
  void TearDown() override { net::NetReset(); }

  // Every target lies in the work folder; with no name given it is out.bin.
  std::string Target(const char* name = "out.bin") const { return (work_.path() / name).string(); }
  // Every request carries the user agent "Teste/1.0", which TheRequestLines finds in the recorded
  // request. The result is true only when the file was stored whole.
  bool Download(const std::string& path, const std::string& file, bool click = false,
                const std::string& cookie = "") {
    return interpreter::DownloadSpeaking(server_->Url(path), file, click, "Teste/1.0", cookie);
  }
  // The trace's lines of one kind, without the kind.
  std::vector<std::string> Traced(const std::string& kind) const {
    // A line equal to the kind alone gives an empty entry. A line starting with the kind and a
    // space gives the rest of the line. rfind with start 0 is a prefix test, so with kind "say",
    // "sayx y" is skipped and "say Erro" gives "Erro".
    std::vector<std::string> lines;
    std::ifstream in(work_.path() / "trace");
    for (std::string line; std::getline(in, line);) {
      if (line == kind) lines.emplace_back();
      if (line.rfind(kind + " ", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
    }
    return lines;
  }
  // Matches whole spoken lines only, not parts of them.
  bool Said(const std::string& text) const {
    auto said = Traced("say");
    return std::find(said.begin(), said.end(), text) != said.end();
  }

  TempFolder work_, root_;
  std::string big_;
  std::unique_ptr<ScopedEnv> trace_;
  std::unique_ptr<HttpTestServer> server_;
};

TEST_F(DownloadTest, WholeFilesOfEverySize) {
  EXPECT_TRUE(Download("/data/big.bin", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  // A length of exactly two blocks ends on the empty third block.
  EXPECT_TRUE(Download("/data/exact.bin", Target("exact")));
  EXPECT_EQ(ReadFile(Target("exact")), ReadFile(root_.path() / "exact.bin"));
  // Every network start made by the downloads was matched by a stop.
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, ResumesAfterDroppedConnectionsWithNothingLostOrRepeated) {
  // The fixed seed makes the sequence of cuts the same on every run.
  std::mt19937 random(2024);
  size_t size = 0;
  for (int drop = 0; drop < 20; ++drop) {
    // Twenty cuts that together stay short of the whole file.
    size_t cut = random() % 14000;
    bool stored = Download("/data/big.bin?drop=" + std::to_string(cut), Target());
    size_t now = std::filesystem::file_size(Target());
    // The file grows by exactly the cut each time, so every call resumed from the saved size and
    // neither lost nor repeated a byte.
    EXPECT_EQ(now, std::min(big_.size(), size + cut));
    // A download reports success only when the file reached its full size.
    EXPECT_EQ(stored, now == big_.size());
    size = now;
  }
  EXPECT_TRUE(Download("/data/big.bin", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  // The resume message was spoken by at least one of the downloads above.
  EXPECT_TRUE(Said("Retomando download"));
}

TEST_F(DownloadTest, AHundredDropsAtRandomPointsEndByteIdentical) {
  std::mt19937 random(7);
  size_t size = 0;
  int completions = 0;
  for (int drop = 0; drop < 100; ++drop) {
    // Cuts of up to 5000 bytes: the file grows through most of its length in pieces,
    // some of them empty, and may complete before the hundredth drop.
    size_t cut = random() % 5001;
    bool stored = Download("/data/big.bin?drop=" + std::to_string(cut), Target());
    size_t now = std::filesystem::file_size(Target());
    ASSERT_EQ(now, std::min(big_.size(), size + cut)) << "drop " << drop << " at " << cut;
    // The content is checked after every drop, not only at the end, so a misplaced byte is caught
    // at the drop that caused it.
    ASSERT_EQ(ReadFile(Target()), big_.substr(0, now)) << "drop " << drop;
    completions += stored;
    size = now;
  }
  // The last whole download runs only if the drops left the file short.
  if (size < big_.size()) EXPECT_TRUE(Download("/data/big.bin", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  // At most one of the hundred cut downloads may report a stored file.
  EXPECT_LE(completions, 1);
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, AServerThatClosesInsideTheHeadersCostsNothingSaved) {
  // The header text the /cut answer sends; each offset below is a position in it where the server
  // closes the connection.
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: 300000\r\nConnection: close\r\n\r\n";
  // Inside the status line, just after it, inside a name, after a whole header line and
  // one byte before the blank line; both for a whole answer and for a part.
  for (const char* status : {"200%20OK", "206%20Partial%20Content"}) {
    for (size_t at : {size_t{0}, size_t{9}, size_t{17}, size_t{27}, size_t{56}, head.size() - 1}) {
      SCOPED_TRACE(std::string(status) + " cut at " + std::to_string(at));
      // The same 1000-byte prefix is rewritten before every case, so each cut starts from the same
      // saved state.
      std::string saved = big_.substr(0, 1000);
      {
        std::ofstream out(Target(), std::ios::binary | std::ios::trunc);
        out << saved;
      }
      EXPECT_FALSE(
          Download("/cut?status=" + std::string(status) + "&at=" + std::to_string(at), Target()));
      // A connection lost inside the headers leaves the saved bytes untouched.
      EXPECT_EQ(ReadFile(Target()), saved);
      // Nor is an empty file made where there was none.
      EXPECT_FALSE(Download("/cut?at=" + std::to_string(at), Target("novo.bin")));
      EXPECT_FALSE(std::filesystem::exists(Target("novo.bin")));
    }
  }
  // The download then resumes from what was saved.
  EXPECT_TRUE(Download("/data/big.bin", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, OneByteMissingIsAFailure) {
  // The server stops one byte before the end. The download fails, but the 299999 bytes received
  // are kept.
  EXPECT_FALSE(Download("/data/big.bin?drop=" + std::to_string(big_.size() - 1), Target()));
  EXPECT_EQ(std::filesystem::file_size(Target()), big_.size() - 1);
}

TEST_F(DownloadTest, AFullDiskFailsTheDownloadAndSaysSo) {
  bool stored = true;
  {
    // Writes are capped at 100000 bytes only while this object is in scope; the second download
    // runs after it is gone.
    testing_support::FileSizeLimit limit(100000);
    stored = Download("/data/big.bin", Target("full.bin"));
  }
  EXPECT_FALSE(stored);
  EXPECT_TRUE(Said("Erro na escrita de arquivo " + Target("full.bin")));
  EXPECT_EQ(net::NetStartCount(), 0);
  // What was written before the disk filled is kept, and the download resumes from it
  // once there is room again.
  size_t kept = std::filesystem::file_size(Target("full.bin"));
  EXPECT_GT(kept, 0u);
  // What was kept can be no longer than the cap.
  EXPECT_LE(kept, 100000u);
  EXPECT_EQ(ReadFile(Target("full.bin")), big_.substr(0, kept));
  EXPECT_TRUE(Download("/data/big.bin", Target("full.bin")));
  EXPECT_TRUE(Said("Retomando download"));
  EXPECT_EQ(ReadFile(Target("full.bin")), big_);
}

TEST_F(DownloadTest, TheRequestLines) {
  std::string file = Target("record.txt");
  // /record answers with the request lines it received. This shows their order: user agent,
  // Accept, Host with the server's port, Connection, then the cookie last.
  ASSERT_TRUE(Download("/record", file, false, "k=v"));
  EXPECT_EQ(ReadFile(file),
            "GET /record HTTP/1.1\r\nUser-Agent: Teste/1.0\r\nAccept: */*\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server_->port()) + "\r\nConnection: close\r\nCookie: k=v\r\n");
  // An existing file, even an empty one, asks for the rest from its size.
  std::ofstream(Target("empty")).flush();
  ASSERT_TRUE(Download("/record", Target("empty")));
  // An empty existing file has size 0, so the range starts at byte 0.
  EXPECT_NE(ReadFile(Target("empty")).find("\r\nRange: bytes=0-\r\n"), std::string::npos);
}

TEST_F(DownloadTest, AWholeAnswerReplacesAnExistingFile) {
  root_.Write("old.bin", std::string(1000, 'o'));
  std::ofstream(Target()) << std::string(5000, 'x');
  // norange=1 makes the server send the whole file regardless of the range. The 5000 bytes of 'x'
  // are replaced rather than appended to, and no resume is announced.
  EXPECT_TRUE(Download("/data/big.bin?norange=1", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  EXPECT_FALSE(Said("Retomando download"));
}

TEST_F(DownloadTest, APartStartingElsewhereIsRefused) {
  std::ofstream(Target(), std::ios::binary) << big_.substr(0, 1000);
  // badrange=1 answers with a part that does not start at the saved size. The download fails and
  // the 1000 saved bytes stay as they were.
  EXPECT_FALSE(Download("/data/big.bin?badrange=1", Target()));
  EXPECT_EQ(ReadFile(Target()), big_.substr(0, 1000));
}

TEST_F(DownloadTest, RedirectsAreFollowedAndBounded) {
  // n=3 sends four redirects before the file itself.
  EXPECT_TRUE(Download("/redirect?n=3&to=/data/big.bin", Target()));
  EXPECT_EQ(ReadFile(Target()), big_);
  // A Location without a scheme is taken against the current address.
  EXPECT_TRUE(Download("/redirect?n=2&rel=1&to=/data/hello.txt", Target("rel.txt")));
  EXPECT_EQ(ReadFile(Target("rel.txt")), "hello\r\nworld\r\n");
  // n=K answers K + 1 redirects: twenty are followed, the twenty-first is not.
  EXPECT_TRUE(Download("/redirect?n=19&to=/data/big.bin", Target("twenty")));
  EXPECT_FALSE(Download("/redirect?n=20&to=/data/big.bin", Target("many")));
  EXPECT_FALSE(Download("/loop", Target("loop")));
  // Only the n=20 download and the /loop download speak the too-many-redirects message; the other
  // downloads in this test speak nothing.
  EXPECT_EQ(Traced("say"), std::vector<std::string>(2, "Erro http: redirecionamentos demais."));
  EXPECT_FALSE(std::filesystem::exists(Target("loop")));
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, StatusAnswers) {
  // A file that every failing answer must leave untouched.
  std::ofstream(Target("kept")) << "keep me";
  struct Case {
    const char* path;
    const char* said;
  };
  const Case cases[] = {
      {"/status/404", "Erro http404: P\xE1gina n\xE3o encontrada."},
      {"/status/400", "Erro http400:Requisi\xE7\xE3o http n\xE3o foi bem formulada."},
      {"/status/500", "Erro http500."},
      {"/status/304", "Erro http304."},
      {"/badstatus", ""},
  };
  // Each path is tried twice: once against the kept file and once against a new name, which must
  // not be created.
  testing_support::ForEachCase(cases, &Case::path, [&](const Case& c) {
    EXPECT_FALSE(Download(c.path, Target("kept")));
    EXPECT_EQ(ReadFile(Target("kept")), "keep me");
    EXPECT_FALSE(Download(c.path, Target("new")));
    EXPECT_FALSE(std::filesystem::exists(Target("new")));
  });
  // Trace texts are UTF-8.
  auto said = Traced("say");
  // Five paths times two tries would be ten, but /badstatus speaks nothing. That leaves four paths
  // times two, which is eight lines.
  ASSERT_EQ(said.size(), 8u);
  // The 404 case is written with escaped single bytes, yet its spoken line compares equal to this
  // UTF-8 text.
  EXPECT_EQ(said[0], "Erro http404: Página não encontrada.");
  // Each path speaks twice, so index 4 is the first of the two 500 lines, after two 404 and two
  // 400 lines.
  EXPECT_EQ(said[4], "Erro http500.");
}

TEST_F(DownloadTest, ChunkedAndLengthlessBodiesAreStoredByteForByte) {
  const std::string hello = "hello\r\nworld\r\n";
  struct Case {
    std::string path;
    const std::string* stored;
  };
  // The explicit length of 17 keeps the embedded NULs, which would otherwise end the literal. The
  // text mixes NUL bytes, CR LF pairs and a bare line feed.
  const std::string zeros("um\0dois\r\n\0\r\ntres\n", 17);
  const Case cases[] = {
      {"/data/big.bin?chunked=1", &big_},
      {"/data/big.bin?chunked=1&type=audio/mpeg", &big_},
      {"/data/big.bin?chunked=1&chunkfault=ext", &big_},
      {"/data/big.bin?nolength=1", &big_},
      {"/data/big.bin?nolength=1&type=audio/mpeg", &big_},
      {"/data/hello.txt?nolength=1&type=text/html", &hello},
      {"/data/hello.txt?chunked=1&type=text/plain", &hello},
      {"/zeros", &zeros},
  };
  // Numbering gives each case its own file, f1 to f8, so no case resumes from another's output.
  int number = 0;
  testing_support::ForEachCase(cases, &Case::path, [&](const Case& c) {
    std::string file = Target(("f" + std::to_string(++number)).c_str());
    EXPECT_TRUE(Download(c.path, file));
    EXPECT_EQ(ReadFile(file), *c.stored);
  });
  // A chunked part continues the file where it ends.
  std::ofstream(Target("part"), std::ios::binary) << big_.substr(0, 1000);
  EXPECT_TRUE(Download("/data/big.bin?chunked=1", Target("part")));
  EXPECT_EQ(ReadFile(Target("part")), big_);
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, MalformedOrCutChunkingFails) {
  const std::string cases[] = {
      "/data/big.bin?chunked=1&chunkfault=hex",  "/data/big.bin?chunked=1&chunkfault=huge",
      "/data/big.bin?chunked=1&chunkfault=crlf", "/data/big.bin?chunked=1&chunkfault=noend",
      "/data/big.bin?chunked=1&drop=2",       // inside the first size line
      "/data/big.bin?chunked=1&drop=5000",    // inside a chunk
      "/data/big.bin?chunked=1&drop=1006",    // between a chunk and its line end
      "/data/big.bin?chunked=1&drop=301500",  // inside the last chunk
      "/data/big.bin?chunked=1&drop=302103",  // before the final line end
  };
  int number = 0;
  testing_support::ForEachCase(
      cases, [](const std::string& c) { return c; },
      [&](const std::string& path) {
        // Each malformed answer writes to its own file, c1 onward.
        std::string file = Target(("c" + std::to_string(++number)).c_str());
        EXPECT_FALSE(Download(path, file));
        // What was kept is a beginning of the body, never framing.
        std::string kept = ReadFile(file);
        EXPECT_LE(kept.size(), big_.size());
        // Whatever a failing download kept must match the body's opening bytes exactly; no chunk
        // sizes or line ends may slip into the file.
        EXPECT_EQ(kept, big_.substr(0, kept.size()));
      });
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, TheHostHeaderCarriesTheServersPort) {
  // A server that builds the next address from the Host header alone.
  EXPECT_TRUE(Download("/redirect?n=1&fromhost=1&to=/data/hello.txt", Target()));
  EXPECT_EQ(ReadFile(Target()), "hello\r\nworld\r\n");
}

TEST_F(DownloadTest, TheCookieGoesOnlyToItsHost) {
  // One redirect on the same host; the cookie reaches /record after the redirect.
  ASSERT_TRUE(Download("/redirect?n=1&to=/record", Target("same"), false, "k=v"));
  EXPECT_NE(ReadFile(Target("same")).find("\r\nCookie: k=v\r\n"), std::string::npos);
  // The same server under another name is another host.
  ASSERT_TRUE(Download("/redirect?n=0&host=localhost&to=/record", Target("other"), false, "k=v"));
  EXPECT_NE(ReadFile(Target("other")).find("Host: localhost:"), std::string::npos);
  EXPECT_EQ(ReadFile(Target("other")).find("Cookie"), std::string::npos);
}

TEST_F(DownloadTest, HostileAnswersFailCleanly) {
  // One answer gives a length too large to accept, the other a length that cannot be parsed; both
  // fail.
  EXPECT_FALSE(Download("/hugelength", Target("huge")));
  EXPECT_FALSE(Download("/badlength", Target("bad")));
  // A header line of 100 KB is read and passed over; two megabytes of headers are not.
  EXPECT_TRUE(Download("/bigheader?size=100000", Target("big")));
  EXPECT_EQ(ReadFile(Target("big")), "big header page");
  EXPECT_FALSE(Download("/bigheader?size=2000000", Target("huge-header")));
  // An address without a scheme, an empty address and an empty target file all fail, and none of
  // them creates a file.
  EXPECT_FALSE(interpreter::DownloadSpeaking("127.0.0.1/data/big.bin", Target("x"), false, "", ""));
  EXPECT_FALSE(interpreter::DownloadSpeaking("", Target("x"), false, "", ""));
  EXPECT_FALSE(interpreter::DownloadSpeaking(server_->Url("/data/big.bin"), "", false, "", ""));
  EXPECT_FALSE(std::filesystem::exists(Target("x")));
  EXPECT_EQ(net::NetStartCount(), 0);
}

TEST_F(DownloadTest, EscapeStopsAServerThatNeverAnswers) {
  // 27 is the Escape key. The queued 's' then answers the question that Escape raises.
  screen::KeyQueuePush(27);
  screen::KeyQueuePush('s');
  EXPECT_FALSE(Download("/silent", Target("silent")));
  EXPECT_TRUE(Said("Deseja parar o download?"));
  EXPECT_TRUE(Said("O download foi interrompido."));
}

TEST_F(DownloadTest, EscapeThenNoGoesOn) {
  screen::KeyQueuePush(27);
  screen::KeyQueuePush('n');
  // trickle=10 slows the answer so the queued keys are read while it is still arriving. With 'n'
  // the download goes on to the end.
  EXPECT_TRUE(Download("/data/hello.txt?trickle=10", Target()));
  EXPECT_EQ(ReadFile(Target()), "hello\r\nworld\r\n");
  EXPECT_TRUE(Said("Deseja parar o download?"));
  EXPECT_FALSE(Said("O download foi interrompido."));
}

TEST_F(DownloadTest, AnOpenEndedStreamStoppedByTheUserSucceeds) {
  screen::KeyQueuePush(27);
  // An upper-case 'S' stops the download too.
  screen::KeyQueuePush('S');
  // With no length given, the user stopping the download counts as success, and what arrived so
  // far is kept.
  EXPECT_TRUE(Download("/data/big.bin?nolength=1&type=audio/mpeg&trickle=20", Target("r.mp3")));
  EXPECT_TRUE(Said("O download foi interrompido."));
  EXPECT_LT(std::filesystem::file_size(Target("r.mp3")), big_.size());
}

TEST_F(DownloadTest, EnterReportsProgressAndSpaceTogglesTheClick) {
  // 13 is the Enter key.
  screen::KeyQueuePush(13);
  EXPECT_TRUE(Download("/data/big.bin", Target("p.bin"), true));
  auto said = Traced("say");
  auto at = std::find(said.begin(), said.end(), "Recebidos: ");
  ASSERT_NE(at, said.end());
  // Progress is spoken as consecutive lines starting at "Recebidos: ", and the file line is the
  // fourth of them, matching the order of ProgressTexts.
  ASSERT_GE(said.end() - at, 5);
  EXPECT_EQ(at[3], "Arquivo: " + Target("p.bin"));
  // Six blocks of 51200 bytes: a click after each.
  EXPECT_EQ(Traced("click").size(), 6u);

  // The trace keeps growing across both downloads, so the clicks counted below include the six
  // from the first one. Pressing space lets at most one more click through before clicking is
  // turned off.
  screen::KeyQueuePush(' ');
  EXPECT_TRUE(Download("/data/big.bin", Target("q.bin"), true));
  EXPECT_LE(Traced("click").size(), 6u + 1u);
}

}  // namespace
