// Children with pipes against real programs: echo through cat, exit statuses and
// signals, the standard error, deadlines, a write larger than the pipe, kill, and the
// arguments reaching the program as they are.
#include "host/process/child.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "host/process/spawn.h"
#include "support/cases.h"
#include "support/fixture.h"

namespace host::process {
namespace {

using testing_support::ForEachCase;

// A child whose output and error pipes are read into strings by their callbacks, and
// whose input is fed from a queue while WatchInput says so.
struct Harness {
  std::unique_ptr<Child> child;
  std::string toSend, output, error;
  bool outputEnded = false, errorEnded = false;

  bool Start(const std::string& program, std::vector<std::string> arguments, bool withInput) {
    ChildOptions options;
    options.program = program;
    options.arguments = std::move(arguments);
    if (withInput) options.input = {StreamMode::Pipe, [this] { Feed(); }};
    options.output = {StreamMode::Pipe,
                      [this] { outputEnded = !child->ReadAvailable(Stream::Output, output); }};
    options.error = {StreamMode::Pipe,
                     [this] { errorEnded = !child->ReadAvailable(Stream::Error, error); }};
    child = Child::Start(options);
    return child != nullptr;
  }
  void Feed() {
    ptrdiff_t taken = child->Write(toSend);
    if (taken > 0) toSend.erase(0, static_cast<size_t>(taken));
    if (toSend.empty()) child->Close(Stream::Input);
  }
  // Runs the callbacks until both pipes have ended; false when the deadline comes first.
  bool RunToEnd(uint64_t timeoutMs = 30000) {
    uint64_t deadline = host::clock::SteadyMs() + timeoutMs;
    while (!outputEnded || !errorEnded) {
      child->WatchInput(!toSend.empty());
      if (!child->Wait(deadline) && host::clock::SteadyMs() >= deadline) return false;
    }
    return true;
  }
};

TEST(ChildTest, EchoesThroughCat) {
  Harness h;
  ASSERT_TRUE(h.Start("cat", {}, true));
  h.toSend = "uma linha\nduas\n\xC3\xA7";
  h.toSend += std::string(1, '\0') + "depois do zero";
  std::string sent = h.toSend;
  ASSERT_TRUE(h.RunToEnd());
  EXPECT_EQ(h.output, sent);
  EXPECT_EQ(h.error, "");
  ASSERT_TRUE(h.child->Reap(Child::kNoDeadline));
  EXPECT_EQ(h.child->Status().code, 0);
  EXPECT_EQ(h.child->Status().signal, 0);
}

TEST(ChildTest, ExitStatusesAndTheStandardError) {
  struct Case {
    std::string script;
    std::string output, error;
    int code, signal;
  };
  const Case cases[] = {
      {"exit 0", "", "", 0, 0},
      {"echo sa\xC3\xAD"
       "da; exit 3",
       "sa\xC3\xAD"
       "da\n",
       "", 3, 0},
      {"echo erro >&2; exit 255", "", "erro\n", 255, 0},
      {"echo a; echo b >&2; echo c", "a\nc\n", "b\n", 0, 0},
      {"kill -TERM $$", "", "", -1, SIGTERM},
  };
  ForEachCase(cases, &Case::script, [](const Case& c) {
    Harness h;
    ASSERT_TRUE(h.Start("sh", {"-c", c.script}, false));
    ASSERT_TRUE(h.RunToEnd());
    EXPECT_EQ(h.output, c.output);
    EXPECT_EQ(h.error, c.error);
    ASSERT_TRUE(h.child->Reap(host::clock::SteadyMs() + 30000));
    EXPECT_EQ(h.child->Status().code, c.code);
    EXPECT_EQ(h.child->Status().signal, c.signal);
  });
}

TEST(ChildTest, ArgumentsReachTheProgramAsTheyAre) {
  Harness h;
  ASSERT_TRUE(h.Start("printf", {"%s|", "a b", "$HOME", "; rm x", "\"'", "*", ""}, false));
  ASSERT_TRUE(h.RunToEnd());
  EXPECT_EQ(h.output, "a b|$HOME|; rm x|\"'|*||");
}

TEST(ChildTest, ADeadlinePassesWithoutAnAnswer) {
  Harness h;
  ASSERT_TRUE(h.Start("sleep", {"30"}, false));
  uint64_t start = host::clock::SteadyMs();
  EXPECT_FALSE(h.child->Wait(start + 150));
  uint64_t waited = host::clock::SteadyMs() - start;
  EXPECT_GE(waited, 150u);
  EXPECT_LT(waited, 10000u);
  // A deadline already past only looks.
  EXPECT_FALSE(h.child->Wait(0));
  EXPECT_FALSE(h.child->Reap(host::clock::SteadyMs() + 50));
  EXPECT_FALSE(h.child->Reaped());
  h.child->Kill();
  ASSERT_TRUE(h.child->Reap(Child::kNoDeadline));
  EXPECT_EQ(h.child->Status().signal, SIGKILL);
}

TEST(ChildTest, AWriteLargerThanThePipeNeverBlocks) {
  Harness h;
  ASSERT_TRUE(h.Start("cat", {}, true));
  std::string big;
  for (int i = 0; big.size() < (4u << 20); ++i) big += std::to_string(i) + ",";
  // Nobody reads cat's output yet: the pipes fill and the write takes only a part.
  ptrdiff_t first = h.child->Write(big);
  ASSERT_GT(first, 0);
  EXPECT_LT(static_cast<size_t>(first), big.size());
  h.toSend = big.substr(static_cast<size_t>(first));
  ASSERT_TRUE(h.RunToEnd());
  EXPECT_TRUE(h.output == big) << h.output.size() << " bytes of " << big.size();
  ASSERT_TRUE(h.child->Reap(Child::kNoDeadline));
  EXPECT_EQ(h.child->Status().code, 0);
}

TEST(ChildTest, WritingToAChildThatEndedIsAnAnswerNotASignal) {
  Harness h;
  ASSERT_TRUE(h.Start("true", {}, true));
  ASSERT_TRUE(h.child->Reap(Child::kNoDeadline));
  EXPECT_EQ(h.child->Write("ninguem le"), -1);
  EXPECT_EQ(h.child->Fd(Stream::Input), -1);
  EXPECT_EQ(h.child->Write("de novo"), -1);
}

TEST(ChildTest, KillAndTerminate) {
  Harness h;
  ASSERT_TRUE(h.Start("sleep", {"30"}, false));
  h.child->Kill(SIGTERM);
  ASSERT_TRUE(h.child->Reap(host::clock::SteadyMs() + 30000));
  EXPECT_EQ(h.child->Status().signal, SIGTERM);

  // A child that ignores its closed input is killed when its time is up.
  Harness stubborn;
  ASSERT_TRUE(stubborn.Start("sleep", {"30"}, true));
  uint64_t start = host::clock::SteadyMs();
  stubborn.child->Terminate(200);
  EXPECT_TRUE(stubborn.child->Reaped());
  EXPECT_EQ(stubborn.child->Status().signal, SIGKILL);
  EXPECT_GE(host::clock::SteadyMs() - start, 200u);

  // One that ends on its closed input is only waited for.
  Harness gentle;
  ASSERT_TRUE(gentle.Start("cat", {}, true));
  gentle.child->Terminate(30000);
  EXPECT_EQ(gentle.child->Status().code, 0);
}

TEST(ChildTest, MissingProgramsAndStreamsThatAreNotPipes) {
  int error = 0;
  ChildOptions options;
  options.program = "/nao/existe/programa";
  EXPECT_EQ(Child::Start(options, &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  options.program = "programa-que-nao-existe-em-lugar-nenhum";
  EXPECT_EQ(Child::Start(options, &error), nullptr);
  EXPECT_EQ(FindInPath(options.program), "");
  EXPECT_NE(FindInPath("sh"), "");

  // Output on /dev/null: nothing to read or wait on; the status still comes back.
  options.program = "sh";
  options.arguments = {"-c", "echo perdido; exit 7"};
  std::unique_ptr<Child> child = Child::Start(options);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Fd(Stream::Output), -1);
  char byte;
  EXPECT_EQ(child->Read(Stream::Output, &byte, 1), -1);
  EXPECT_FALSE(child->Wait(Child::kNoDeadline));
  ASSERT_TRUE(child->Reap(Child::kNoDeadline));
  EXPECT_EQ(child->Status().code, 7);
}

TEST(ChildTest, AChildLeftBehindIsReapedLater) {
  ChildOptions options;
  options.program = "sh";
  options.arguments = {"-c", "exit 0"};
  options.output.mode = StreamMode::Pipe;
  std::unique_ptr<Child> child = Child::Start(options);
  ASSERT_NE(child, nullptr);
  pid_t pid = child->Pid();
  // Its output reaches the end when it exits; the object goes before it is reaped.
  std::string ignored;
  uint64_t deadline = host::clock::SteadyMs() + 30000;
  while (child->ReadAvailable(Stream::Output, ignored) && host::clock::SteadyMs() < deadline) {
  }
  child.reset();
  std::string proc = "/proc/" + std::to_string(pid);
  while (std::filesystem::exists(proc) && host::clock::SteadyMs() < deadline) ReapChildren();
  EXPECT_FALSE(std::filesystem::exists(proc));
}

}  // namespace
}  // namespace host::process
