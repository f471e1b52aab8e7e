// The speech front end: everything the program says, and the combined write-and-speak
// operations the interpreter and the editors use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace speech {

using base::UpperLatin1;

// Start and end.
void SpeechStart(int speed, std::string_view soundFolder);
void SpeechApplyVoiceSettings(int speed);
// Opens the built-in voice with the folders of [TRADUTOR] dirLetras and DIRDIFONES (the
// installed data folders when a setting is empty) and gives it the WAV player to speak
// through: the engine's open result (diphone::kOpenReady and the others).
int SpeechOpenVoice();
void SpeechShutdown();

// Speaking.
void Speak(std::string_view text);
void SpeakChar(uint8_t c);
void PlaySoundName(std::string_view name);
bool SoundNameExists(std::string_view name);
void SpellText(std::string_view text);
void DialTones(std::string_view text);
void SpeakBatteryStatus();
void Click();
void Beep();
// The system's default beep, for a synthesizer that refuses a text: the beep's sound
// queued without waiting for it and without taking the waiting keys.
void SystemBeep();

// Combined screen and speech operations.
void WriteSpeak(std::string_view text);
void WriteLineSpeak(std::string_view text);
void WriteSpeakNumber(int32_t n);
uint8_t KeyReadEcho();

// Waiting and stopping (the sound coordination module).
bool SpeechBusy();
void SpeechWaitPending();
void SpeechStopAll();
// Repeats SpeechBusy, which dispatches messages, until it is false; a waiting key ends
// the wait (SpeechBusy stops the sound then).
void SpeechWaitWhileBusy();
// Pauses in steps of 50 ms; a step in which a key is waiting does not pause.
void PauseUnlessKey(int32_t ms);

// Opens a web address, a document or a program.
void OpenTarget(std::string_view text);

// Folders, as text ending with a separator (or empty): the recorded-messages folder
// given to SpeechStart, and the front end's letters folder.
std::string SoundFolder();
std::string LettersFolder();

// Settings the field editor reads and toggles.
bool EchoTypedCharacters();
void SetEchoTypedCharacters(bool on);
bool ClearOnFirstKey();

// The current speed, 1..5.
int SpeechSpeed();

// Puts the module back to its start state; for tests.
void SpeechReset();

}  // namespace speech
