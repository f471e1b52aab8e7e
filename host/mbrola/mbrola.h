// The MBROLA library calls the Marela engine uses, realised by running the `mbrola`
// program with its standard input and output as pipes, and the reading of a voice
// database's diphone table.
//
// The child runs as `mbrola -e DATABASE - -`: phoneme lines go in, raw 16-bit mono
// samples at the voice's rate come out.  The program keeps its output in a buffer until
// a line "#" (a flush) arrives, so this wrapper sends one after every pause line and
// after flush_MBR; a flush's output is complete once the child waits for input again
// with nothing left in either pipe, which the child's state in /proc tells.  Lines wait
// in a queue of ours and go into the pipe only as fast as the child takes them, while
// its audio is read, so neither side can block the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::mbrola {

// The program started (default "mbrola", looked up in PATH); tests name a stand-in.
void SetProgram(std::string_view program);
// True when the program exists and can be executed.
bool ProgramAvailable();

// Starts the child for a voice database file and checks that it speaks: 0 when ready,
// negative when the program, the database or the child failed (lastErrorStr_MBR says
// why).  A child already running is closed first.
int init_MBR(const std::string& databasePath);
// 1: a missing diphone is replaced by silence with a warning only; 0 (the start): it is
// also an error (lastError_MBR).
void setNoError_MBR(int noError);
// Forgets input not yet synthesised, audio not yet read, and the last error.
void reset_MBR();
// One phoneme line (its line end is added when missing): 0, or -1 when the child cannot
// be started.
int write_MBR(std::string_view line);
// End of input: everything written so far is synthesised and can be read.
int flush_MBR();
// Up to maxSamples samples of audio.  When a flush is outstanding it waits until the
// child has delivered its audio; otherwise it returns what is there (0 for none).
// -1 when the child died or stopped answering (it is restarted on the next write).
int read_MBR(int16_t* buffer, int maxSamples);
// Non-zero after an error (a fatal message of the child, its death, or no answer).
int lastError_MBR();
std::string lastErrorStr_MBR();
// Ends the child and waits for it.
void close_MBR();

// The voice's sample rate once init_MBR succeeded (16000 for br4).
int32_t SampleRate();
// The "Warning: ..." lines the child wrote since the last call (unknown diphones).
std::vector<std::string> TakeWarnings();
// The process id of the running child, or 0; for tests.
int ChildPid();
// How long a child may leave a flush unanswered (no byte taken or given) before it is
// ended; for tests.
void SetAnswerTimeoutMs(int milliseconds);

// Closes the child and forgets every setting; for tests.
void Reset();

// The diphone table in a database file's header: pairs of phoneme names, in file order.
// False with a reason in error when the file is not an MBROLA voice or is cut short.
struct DiphoneTable {
  std::string version;
  uint16_t sampleRate = 0;
  std::vector<std::pair<std::string, std::string>> diphones;
};
bool ReadDiphoneTable(const std::string& databasePath, DiphoneTable& table, std::string& error);
// The same from the bytes of a file (a header alone is enough).
bool ParseDiphoneTable(std::string_view bytes, DiphoneTable& table, std::string& error);

}  // namespace host::mbrola
