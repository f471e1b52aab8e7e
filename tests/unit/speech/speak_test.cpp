// The speech front end: how texts are cut into numbers, words, characters and pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/wav_header.h"
#include "screen/screen.h"
#include "speech/numbers.h"
#include "speech/sound.h"
#include "speech/speech.h"
#include "speech/wav_player.h"
#include "support/cases.h"
#include "support/diphone_files.h"
#include "support/fixture.h"

namespace speech {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;

// A letters folder with a recording for every character and prompt used here, a tiny
// diphone database, and a configuration that points at them.
class FrontEndSpeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string letters = (temp_.path() / "letras").string();
    const std::string units = (temp_.path() / "difones").string();
    temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\nDIRLETRAS=" + letters + "\nDIRDIFONES=" + units +
                                         "\n[SINTETIZADOR]\nPAUSAPONTO3=100\n");
    // One recording per byte value, named by its decimal code, so '-' (45) plays "_45.wav" and '('
    // plays "_40.wav"; the expected traces below name characters this way.
    for (int c = 0; c < 256; ++c) Recording("_" + std::to_string(c));
    // Named prompts for the minus sign, the two battery messages, the unknown character and every
    // number word the cases reach.
    for (const char* name :
         {"_zero", "_MENOS", "_SEMBAT", "_SEMENER", "_unknown", "_sete", "_cento", "_cem", "_e",
          "_vinte", "_tres", "_mil", "_quatro", "_cinco", "_seis", "_doze", "_oitenta"})
      Recording(name);
    // Empty rule, exception, index and data files let the diphone database be found while holding
    // no unit, so words leave only "words" events and no sound.
    temp_.Write("difones/regras.rgr", "");
    temp_.Write("difones/portug.exc", "");
    temp_.Write("difones/DIFONES2.IND", "");
    temp_.Write("difones/DIFONES2.DIF", "");
    // Orvalo.ini is written under temp_ with absolute folder paths, so pointing XDG_CONFIG_HOME at
    // temp_ is what makes SpeechStart read it.
    xdg_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", temp_.path().string());
    // Events reads this file; each played sound or signal leaves one line in it.
    trace_ = std::make_unique<ScopedEnv>("ORVALO_TRACE", (temp_.path() / "trace").string());
  }

  // Must follow any ini change: ResetAll clears state left by an earlier case so SpeechStart
  // rereads the configuration, and ORVALO_KEYS sets the pending keys, none when empty.
  void Start(const std::string& keys = "") {
    keys_ = std::make_unique<ScopedEnv>("ORVALO_KEYS", keys);
    testing_support::ResetAll();
    SpeechStart(0, "");
  }

  void Recording(const std::string& name) {
    // The header announces 10 data bytes of 11025 Hz, mono, 8 bits; resizing to 54 adds those 10
    // bytes after the 44-byte header, all silence (128).
    std::vector<uint8_t> image = base::WavMakeHeader(10, 11025, 1, 8);
    image.resize(54, 128);
    temp_.Write("letras/" + name + ".wav",
                std::string(reinterpret_cast<const char*>(image.data()), image.size()));
  }

  // The trace without image lines, one event per "|".
  std::string Events() {
    // The cases expect only the events of their own text, so the trace holds only what followed
    // the latest Start.
    std::ifstream in(temp_.path() / "trace");
    std::string compact;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("image", 0) != 0 && line.rfind("say", 0) != 0) compact += line + "|";
    return compact;
  }

  TempFolder temp_;
  std::unique_ptr<ScopedEnv> xdg_, trace_, keys_;
};

TEST_F(FrontEndSpeakTest, TextsBecomeNumbersCharactersAndPauses) {
  struct Case {
    const char* text;
    const char* events;
  };
  // As traced: leading zeros are spoken one by one, 100000 as words but seven digits digit by
  // digit, a hyphen between digits spelled, before a digit read as minus, and between spaced words
  // as the character; six '=' give four recordings and two clicks, five '-' four recordings, a
  // click and one more.
  const Case cases[] = {
      {"007", "wav _zero.wav|wav _zero.wav|words _sete|"},
      {"100000", "words _cem _mil|"},
      {"1234567",
       "wav _49.wav|wav _50.wav|wav _51.wav|wav _52.wav|wav _53.wav|wav _54.wav|wav _55.wav|"},
      {"12-34", "wav _49.wav|wav _50.wav|wav _45.wav|wav _51.wav|wav _52.wav|"},
      {"-5", "wav _MENOS.wav|words _cinco|"},
      {"a - b", "wav _45.wav|"},
      {"======", "wav _61.wav|wav _61.wav|wav _61.wav|wav _61.wav|click|click|"},
      {"-----", "wav _45.wav|wav _45.wav|wav _45.wav|wav _45.wav|click|wav _45.wav|"},
      {"!", "wav _33.wav|"},
      {"http://x", "wav _58.wav|wav _47.wav|wav _47.wav|"},
      {"(12)", "wav _40.wav|words _doze|wav _41.wav|"},
  };
  // Each case restarts speech, so one text's events never mix with another's.
  testing_support::ForEachCase(cases, &Case::text, [&](const Case& c) {
    Start();
    Speak(c.text);
    EXPECT_EQ(Events(), c.events);
  });
}

TEST_F(FrontEndSpeakTest, WordsReachTheWavPlayerThroughTheVoice) {
  // One unit of 300 samples valued 7, and rules that read "ka" as it.
  temp_.Write("difones/regras.rgr", "(K)=k|\n(A)=a|\n");
  // IndexRecord registers the unit "$KA" of 300 samples at offset 0, matching the 300 bytes of
  // value 7 written to the data file.
  temp_.Write("difones/DIFONES2.IND", testing_support::IndexRecord("$KA", 300, 0));
  temp_.Write("difones/DIFONES2.DIF", std::string(300, '\x07'));
  Start();
  Speak("ka");
  std::ifstream in(temp_.path() / "trace");
  std::string images;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("image", 0) == 0) images += line + "|";
  EXPECT_EQ(images, "image 11025 8 1 300|");
}

TEST_F(FrontEndSpeakTest, WwwIsSpelled) {
  Start();
  Speak("www.site");
  // The three 'w' (119) and the dot (46) are heard as characters; the rest of the text leaves no
  // event in the filtered trace.
  EXPECT_EQ(Events(), "wav _119.wav|wav _119.wav|wav _119.wav|wav _46.wav|");
}

TEST_F(FrontEndSpeakTest, AKeyStopsSpeech) {
  // With "x" pending once the screen is open, Speak plays nothing, and the key is not consumed:
  // KeyRead still returns it.
  Start("x");
  screen::ScreenOpen();
  screen::PauseMs(1);  // the key arrives
  Speak("1234567");
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(screen::KeyRead(), 'x');
}

TEST_F(FrontEndSpeakTest, CharactersWithoutRecordingsPlayUnknown) {
  // Code 200 loses its recording and plays the unknown prompt instead; 13 leaves no event at all,
  // while 12 plays its own recording.
  std::filesystem::remove(temp_.path() / "letras" / "_200.wav");
  Start();
  SpeakChar(200);
  SpeakChar(13);
  SpeakChar(12);
  EXPECT_EQ(Events(), "wav _unknown.wav|wav _12.wav|");
}

TEST_F(FrontEndSpeakTest, Battery) {
  struct Case {
    const char* type;
    const char* capacity;
    const char* mains;
    const char* events;
  };
  // Battery present and mains online: only the level; mains offline: the level then _SEMENER; no
  // battery folder: _SEMBAT.
  const Case cases[] = {
      {"Battery", "80", "1", ""},
      {"Battery", "80", "0", "wav _SEMENER.wav|"},
      {nullptr, nullptr, "1", "wav _SEMBAT.wav|"},
  };
  testing_support::ForEachCase(cases, &Case::mains, [&](const Case& c) {
    TempFolder power;
    if (c.type != nullptr) {
      power.Write("BAT0/type", c.type);
      power.Write("BAT0/capacity", c.capacity);
    }
    power.Write("AC/type", "Mains");
    power.Write("AC/online", c.mains);
    ScopedEnv env("ORVALO_POWER_SUPPLY", power.path().string());
    Start();
    SpeakBatteryStatus();
    std::string events = Events();
    if (c.type != nullptr) {
      // 80 and the percent sign are spoken by Speak.
      EXPECT_EQ(events.substr(0, 26), "words _oitenta|wav _37.wav");
      // The prefix is 26 characters ("words _oitenta|" is 15, "wav _37.wav" 11), and starting at
      // 27 also skips its closing "|".
      events = events.substr(27);
    }
    EXPECT_EQ(events, c.events);
  });
}

TEST_F(FrontEndSpeakTest, SignalsAndTones) {
  Start();
  // Beep and Click each leave exactly one event, in call order.
  Beep();
  Click();
  EXPECT_EQ(Events(), "beep|click|");
}

}  // namespace
}  // namespace speech

namespace speech {
namespace {

// A stand-in external synthesizer: busy for a few checks after each text.
struct FakeSynth {
  static inline int busyChecksLeft = 0;
  static inline int busyChecks = 0;
  static inline std::string spoken;
  static bool Open(int32_t, int32_t, int32_t, std::string_view) { return true; }
  static void Speak(std::string_view text) {
    spoken += std::string(text) + "|";
    // Three checks after each text report busy: Busy post-decrements, so 3, 2, 1 return true, 0
    // returns false, and the count then goes negative.
    busyChecksLeft = 3;
  }
  static bool Busy(bool) {
    ++busyChecks;
    return busyChecksLeft-- > 0;
  }
  // Zeroing the count makes the next Busy return false at once.
  static void Stop() { busyChecksLeft = 0; }
  static void Close() {}
};

TEST_F(FrontEndSpeakTest, ExternalPathReturnsAtOnceAndCharactersWaitForIt) {
  // SAPI=S with TIPOSAPI=5 routes text to the adapter of SynthFamily::Sapi5 instead of the letter
  // recordings and diphones.
  temp_.Write("Orvalo/Orvalo.ini",
              "[TRADUTOR]\nSAPI=S\nDIRLETRAS=" + (temp_.path() / "letras").string() +
                  "\nDIRDIFONES=" + (temp_.path() / "difones").string() +
                  "\n[SERVFALA]\nTIPOSAPI=5\n");
  // Start is not used because the adapter has to be replaced after ResetAll and before
  // SpeechStart.
  keys_ = std::make_unique<ScopedEnv>("ORVALO_KEYS", "");
  testing_support::ResetAll();
  // static gives the adapter a lifetime beyond this statement, as only its address is handed over.
  static const SynthAdapter fake{FakeSynth::Open, FakeSynth::Speak, FakeSynth::Busy,
                                 FakeSynth::Stop, FakeSynth::Close};
  SynthReplaceAdapter(SynthFamily::Sapi5, &fake);
  FakeSynth::spoken.clear();
  FakeSynth::busyChecks = 0;
  SpeechStart(0, "");
  Speak("ol\xE1 123");
  EXPECT_EQ(FakeSynth::spoken, "ol\xE1 123|");
  // Speak returned without one Busy check, since the count is still 3.
  EXPECT_EQ(FakeSynth::busyChecksLeft, 3);  // nothing waited yet
  SpeakChar('a');
  // SpeakChar polled Busy until it reported idle, which drives the count to 0 or below before the
  // letter's recording plays.
  EXPECT_LE(FakeSynth::busyChecksLeft, 0);  // the utterance ended before the letter
  // The trace gives the family number and the text, with its one high byte written as two bytes.
  EXPECT_EQ(Events(), "synth 5 ol\xC3\xA1 123|wav _97.wav|");
}

}  // namespace
}  // namespace speech

namespace speech {
namespace {

// Waits (at most thirty seconds, for a loaded machine) for a file that a started program
// writes.
std::string AwaitFile(const std::filesystem::path& file) {
  // 3000 tries 10 ms apart give the thirty seconds; the file is reread whole each try and only
  // accepted once the script's closing "end" line is in it, as it may be partly written; "" on
  // timeout.
  for (int i = 0; i < 3000; ++i) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find("end\n") != std::string::npos) return text.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

TEST_F(FrontEndSpeakTest, OpenTargetPassesTheTextAsOneArgumentWithoutAShell) {
  const auto out = temp_.path() / "args";
  // The script prints each argument it received on its own bracketed line, then appends "end".
  const std::string program =
      temp_.Write("abrir.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " +
                                  out.string() + "\necho end >> " + out.string() + "\n");
  // owner_all adds the execute bit; Write returned the script's path.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  temp_.Write("Orvalo/Orvalo.ini", "[TRADUTOR]\nDIRLETRAS=" + (temp_.path() / "letras").string() +
                                       "\nDIRDIFONES=" + (temp_.path() / "difones").string() +
                                       "\n[ORVALO]\nPROG.HTM=" + program + "\nPROG.PDF=" + program +
                                       "\n");
  Start();
  OpenTarget("https://exemplo.com/a b;$(touch x)`id`");
  // One bracketed line with the quotes, $( ), backticks, ';' and space intact shows the target
  // arrived as a single argument, unexpanded.
  EXPECT_EQ(AwaitFile(out), "[https://exemplo.com/a b;$(touch x)`id`]\nend\n");
  // Removed so AwaitFile waits for the second run rather than finding the first run's "end".
  std::filesystem::remove(out);
  OpenTarget("manual \xE7.pdf");
  // The single high byte of the name arrives as two bytes.
  EXPECT_EQ(AwaitFile(out), "[manual \xC3\xA7.pdf]\nend\n");
  // The touch inside the first target never ran.
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "x"));
}

}  // namespace
}  // namespace speech
