// The MBROLA library calls the Marela engine uses, realised by running the `mbrola`
// program as a child process (host::process::Child) with its standard streams as pipes.
//
// The child runs as `mbrola -e DATABASE - -`: phoneme lines go in, raw 16-bit mono
// samples at the voice's rate come out.  The program keeps its output in a buffer until
// a line "#" (a flush) arrives, so this wrapper sends one after every pause line and
// after flush_MBR, each followed by a mark whose answer on the standard error says that
// the flush's audio has all been written (mbrola.cpp tells how).  Lines wait in a queue
// of ours and go into the pipe only as fast as the child takes them, while its audio is
// read, so neither side can block the other.  The voice file itself is the engine's
// business (marela::ReadDiphoneTable); the child is given its path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::mbrola {

// The program started (default "mbrola", looked up in PATH); tests name a stand-in.
void SetProgram(std::string_view program);
// True when the program exists and can be executed.
bool ProgramAvailable();

// Starts the child for a voice database file and checks that it speaks: 0 when ready,
// negative when the program, the database or the child failed (lastErrorStr_MBR says
// why).  A child already running is closed first.  The caller checks that the file is a
// voice: mbrola may crash on one that is not.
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

// The "Warning: ..." lines the child wrote since the last call (unknown diphones).
std::vector<std::string> TakeWarnings();
// The process id of the running child, or 0; for tests.
int ChildPid();
// How long a child may leave a flush unanswered (no byte taken or given) before it is
// ended; for tests.
void SetAnswerTimeoutMs(int milliseconds);

// Closes the child and forgets every setting; for tests.
void Reset();

}  // namespace host::mbrola
