// The MBROLA library calls over the mbrola program: real synthesis with the br4 voice,
// flushes ended by the program's own answer, and stand-ins that die, hang or never start.
#include "host/mbrola/mbrola.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/clock/clock.h"
#include "host/process/child.h"
#include "support/fixture.h"
#include "support/mbrola_fakes.h"

namespace host::mbrola {
namespace {

using testing_support::FakeMbrola;

// Reads until the wrapper says nothing more is coming.
std::vector<int16_t> ReadAll() {
  std::vector<int16_t> all;
  int16_t buffer[4096];
  for (int got; (got = read_MBR(buffer, 4096)) > 0;) all.insert(all.end(), buffer, buffer + got);
  return all;
}

double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// No process of that number is left, not even a zombie.
bool Gone(int pid) {
  return pid > 0 && kill(pid, 0) != 0;
}

class MbrolaTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  void RequireReal() {
    if (!testing_support::RealMbrolaPresent())
      GTEST_SKIP() << "mbrola or the br4 voice is not installed (Debian: mbrola mbrola-br4)";
  }
};

TEST_F(MbrolaTest, SpeaksWithTheRealVoice) {
  RequireReal();
  ASSERT_EQ(init_MBR(testing_support::RealVoice()), 0) << lastErrorStr_MBR();
  setNoError_MBR(1);
  reset_MBR();
  for (const char* line :
       {"_ 50", "b 60 50 200", "o 120", "m 70", "d 60", "i 90 80 240", "a 120", "_ 80"})
    ASSERT_EQ(write_MBR(line), 0);
  flush_MBR();
  std::vector<int16_t> samples = ReadAll();
  // About the sum of the durations: 650 ms.
  EXPECT_GT(samples.size(), 16u * 550);
  EXPECT_LT(samples.size(), 16u * 750);
  EXPECT_GT(Rms(samples), 500.0);
  EXPECT_EQ(lastError_MBR(), 0);
  int pid = ChildPid();
  close_MBR();
  EXPECT_EQ(ChildPid(), 0);
  EXPECT_TRUE(Gone(pid));
}

// The program run once over a file of lines, its output read to the end.
std::vector<int16_t> ProgramOutput(const testing_support::TempFolder& folder,
                                   const std::string& input) {
  std::string pho = folder.Write("entrada.pho", input);
  std::string bytes;
  host::process::Child* child = nullptr;
  bool open = true;
  host::process::ChildOptions options;
  options.program = "mbrola";
  options.arguments = {"-e", testing_support::RealVoice(), pho, "-"};
  options.output = {host::process::StreamMode::Pipe,
                    [&] { open = child->ReadAvailable(host::process::Stream::Output, bytes); }};
  std::unique_ptr<host::process::Child> started = host::process::Child::Start(options);
  if (!started) return {};
  child = started.get();
  while (open && child->Wait(host::clock::SteadyMs() + 30000)) {
  }
  child->Terminate(5000);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST_F(MbrolaTest, TheSoundIsExactlyWhatTheProgramWrites) {
  RequireReal();
  testing_support::TempFolder folder;
  const std::vector<std::string> lines = {
      "_ 50",  "b 60 50 200", "o 120",        "m 70", "_ 40",        "d 60",  "i 90 80 240",
      "a 120", "_ 80",        "e 100 50 210", "s 80", "t 50",        "_ 30",  "a 100 20 180",
      "qq 40", "o 90",        "_ 20",         "_ 20", "m 60 10 190", "a 200", "_ 60"};
  // The same lines as the wrapper sends them: a flush after each pause and at the end.
  std::string input;
  for (const std::string& line : lines) input += line + (line[0] == '_' ? "\n#\n" : "\n");
  input += "#\n";
  // The wrapper's child begins with its start-up probe, whose sound is dropped, and in
  // one run of the program the sound of an utterance depends on those before it (its
  // length by a few samples): the program's own run goes through the same.
  const std::string probe = "_ 10\n#\n";
  size_t probeSamples = ProgramOutput(folder, probe).size();
  size_t onceSamples = ProgramOutput(folder, probe + input).size();
  std::vector<int16_t> twice = ProgramOutput(folder, probe + input + input);
  ASSERT_GT(probeSamples, 0u);
  ASSERT_GT(onceSamples, probeSamples + 16u * 1000);
  ASSERT_GT(twice.size(), onceSamples);
  auto at = [&](size_t index) { return twice.begin() + static_cast<ptrdiff_t>(index); };
  const std::vector<int16_t> expected[] = {{at(probeSamples), at(onceSamples)},
                                           {at(onceSamples), twice.end()}};

  ASSERT_EQ(init_MBR(testing_support::RealVoice()), 0) << lastErrorStr_MBR();
  setNoError_MBR(1);
  // Read after every line (each pause's flush is waited for), then once with all the
  // flushes still outstanding.
  for (bool readEachLine : {true, false}) {
    reset_MBR();
    std::vector<int16_t> got;
    int16_t buffer[1000];
    for (const std::string& line : lines) {
      ASSERT_EQ(write_MBR(line), 0);
      for (int n; readEachLine && (n = read_MBR(buffer, 1000)) > 0;)
        got.insert(got.end(), buffer, buffer + n);
    }
    flush_MBR();
    for (int n; (n = read_MBR(buffer, 1000)) > 0;) got.insert(got.end(), buffer, buffer + n);
    const std::vector<int16_t>& want = expected[readEachLine ? 0 : 1];
    EXPECT_TRUE(got == want) << readEachLine << ": " << got.size() << " samples of " << want.size();
    EXPECT_EQ(lastError_MBR(), 0) << lastErrorStr_MBR();
  }
}

TEST_F(MbrolaTest, StreamsAtPausesAndWritingNeverBlocks) {
  RequireReal();
  ASSERT_EQ(init_MBR(testing_support::RealVoice()), 0);
  setNoError_MBR(1);
  reset_MBR();
  // A pause line is cut there, so its sound can be read before the utterance ends.
  write_MBR("_ 30");
  write_MBR("a 200");
  write_MBR("_ 30");
  EXPECT_GT(ReadAll().size(), 0u);
  // Ten minutes of sound written without reading: the queue takes it all.
  for (int i = 0; i < 3000; ++i) write_MBR(i % 2 ? "a 100 50 200" : "e 100 50 210");
  flush_MBR();
  size_t total = ReadAll().size();
  EXPECT_GT(total, 16u * 290000);
  EXPECT_EQ(lastError_MBR(), 0) << lastErrorStr_MBR();
}

TEST_F(MbrolaTest, UnknownDiphonesWarnAndErrorsRestartTheChild) {
  RequireReal();
  ASSERT_EQ(init_MBR(testing_support::RealVoice()), 0);
  setNoError_MBR(1);
  reset_MBR();
  write_MBR("_ 20");
  write_MBR("a 50");
  write_MBR("qq 50");
  flush_MBR();
  ReadAll();
  std::vector<std::string> warnings = TakeWarnings();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0], "Warning: a-qq unknown, replaced with _-_");
  EXPECT_EQ(lastError_MBR(), 0);
  // Without the no-error setting the same diphone is an error, and the child goes on.
  setNoError_MBR(0);
  reset_MBR();
  write_MBR("a 50");
  write_MBR("qq 50");
  flush_MBR();
  ReadAll();
  EXPECT_NE(lastError_MBR(), 0);
  EXPECT_EQ(lastErrorStr_MBR(), "Warning: a-qq unknown, replaced with _-_");
  setNoError_MBR(1);
  reset_MBR();

  int pid = ChildPid();
  write_MBR("isto nao e uma linha");
  flush_MBR();
  EXPECT_EQ(read_MBR(nullptr, 0), 0);
  ReadAll();
  EXPECT_NE(lastError_MBR(), 0);
  EXPECT_NE(lastErrorStr_MBR().find("Fatal"), std::string::npos) << lastErrorStr_MBR();
  EXPECT_TRUE(Gone(pid));
  // The next utterance starts a new child.
  reset_MBR();
  EXPECT_EQ(lastError_MBR(), 0);
  write_MBR("_ 20");
  write_MBR("a 100");
  flush_MBR();
  EXPECT_GT(ReadAll().size(), 0u);
  EXPECT_NE(ChildPid(), pid);
  EXPECT_EQ(lastError_MBR(), 0);
}

TEST_F(MbrolaTest, FilesThatAreNotVoices) {
  testing_support::TempFolder folder;
  std::string random = folder.Write("aleatorio", std::string(5000, '\x7F'));
  std::string header = folder.Write("cabecalho", std::string("MBROLA2.069\x03\x04\x00\x00", 15));
  // The program refuses each (or crashes on it): the open fails and leaves no child.
  for (const std::string& voice :
       {random, header, folder.path().string() + "/nada", folder.path().string()}) {
    EXPECT_LT(init_MBR(voice), 0) << voice;
    EXPECT_EQ(ChildPid(), 0);
    EXPECT_FALSE(lastErrorStr_MBR().empty());
  }
}

TEST_F(MbrolaTest, MissingProgram) {
  SetProgram("/nao/existe/mbrola");
  EXPECT_FALSE(ProgramAvailable());
  if (testing_support::RealMbrolaPresent()) {
    EXPECT_LT(init_MBR(testing_support::RealVoice()), 0);
  }
  SetProgram("");
}

// A voice file the stand-ins accept: only the header is read here.
std::string FakeVoice(const testing_support::TempFolder& folder) {
  std::string voice("MBROLA2.069", 11);
  voice += std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3E\x46\x01", 16);
  voice += std::string("_\0_\0\x10\x00\x01\x01", 8);
  return folder.Write("voz", voice);
}

TEST_F(MbrolaTest, AChildThatDiesInTheMiddleIsRestartedOnce) {
  testing_support::TempFolder folder;
  SetProgram(testing_support::WriteFakeMbrola(folder, FakeMbrola::DiesMidway));
  ASSERT_EQ(init_MBR(FakeVoice(folder)), 0) << lastErrorStr_MBR();
  int first = ChildPid();
  reset_MBR();
  write_MBR("_ 10");
  write_MBR("a 100");
  flush_MBR();
  ReadAll();
  EXPECT_NE(lastError_MBR(), 0);
  EXPECT_TRUE(Gone(first));
  // One restart within an utterance, then the writes fail until the next one.
  write_MBR("e 100");
  write_MBR("a 100");
  flush_MBR();
  ReadAll();
  EXPECT_EQ(write_MBR("e 100"), -1);
  reset_MBR();
  EXPECT_EQ(write_MBR("e 100"), 0);
  close_MBR();
  EXPECT_EQ(ChildPid(), 0);
}

TEST_F(MbrolaTest, AChildThatStopsAnsweringIsEnded) {
  testing_support::TempFolder folder;
  SetAnswerTimeoutMs(500);
  SetProgram(testing_support::WriteFakeMbrola(folder, FakeMbrola::NeverAnswers));
  ASSERT_EQ(init_MBR(FakeVoice(folder)), 0) << lastErrorStr_MBR();
  int pid = ChildPid();
  reset_MBR();
  write_MBR("_ 10");
  write_MBR("a 100");
  flush_MBR();
  EXPECT_EQ(read_MBR(nullptr, 0), 0);
  int16_t buffer[64];
  EXPECT_EQ(read_MBR(buffer, 64), -1);
  EXPECT_NE(lastError_MBR(), 0);
  EXPECT_TRUE(Gone(pid));
  EXPECT_EQ(ChildPid(), 0);
}

TEST_F(MbrolaTest, ChildrenThatNeverStartFailTheOpen) {
  testing_support::TempFolder folder;
  SetAnswerTimeoutMs(500);
  for (FakeMbrola kind : {FakeMbrola::NeverStarts, FakeMbrola::DiesAtStart}) {
    SetProgram(testing_support::WriteFakeMbrola(folder, kind));
    EXPECT_LT(init_MBR(FakeVoice(folder)), 0);
    EXPECT_EQ(ChildPid(), 0);
    EXPECT_FALSE(lastErrorStr_MBR().empty());
  }
  EXPECT_NE(lastErrorStr_MBR().find("cannot find file"), std::string::npos) << lastErrorStr_MBR();
}

}  // namespace
}  // namespace host::mbrola
