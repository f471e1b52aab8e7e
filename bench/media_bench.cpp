// Media devices: the time from "play" to the first sample of a WAV and of an MP3 file
// (on the capture output, which writes each sample to a WAV file as soon as the player
// hands it over), and the processor time the program uses while a five-minute MP3 plays
// in real time with the program's own thread idle, as when it waits for a key.
//
//   media_bench [SECONDS]   (how long the MP3 plays for the processor measurement; 30)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/media/mci.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Send(const std::string& command) {
  std::string reply;
  host::media::MciSendString(command, reply);
  return reply;
}

bool Run(const std::string& commandLine) {
  return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

off_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Milliseconds from "play" until the capture file holds its first samples; the median
// of several opens.
double FirstSampleMs(const std::string& file, const std::string& folder) {
  std::vector<double> times;
  for (int round = 0; round < 9; ++round) {
    std::string capture = folder + "/captura-mci1-primeira.wav";
    std::filesystem::remove(capture);
    if (Send("open \"" + file + "\" alias primeira") != "1") return -1;
    off_t before = FileSize(capture);
    auto start = Clock::now();
    Send("play primeira");
    while (FileSize(capture) <= std::max<off_t>(before, 44) &&
           Clock::now() - start < std::chrono::seconds(5)) {
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    Send("close primeira");
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  std::string folder =
      (std::filesystem::temp_directory_path() / ("orvalo-media-bench-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  std::string wav = folder + "/tom.wav";
  std::string mp3 = folder + "/tom.mp3";
  std::string longMp3 = folder + "/cinco-minutos.mp3";
  if (!Run("sox -n -r 44100 -b 16 -c 2 " + wav + " synth 3 sine 440 vol 0.5") ||
      !Run("ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 -b:a 128k " + mp3) ||
      !Run("ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:duration=300 -ac 2 -b:a 128k " +
           longMp3)) {
    std::fprintf(stderr, "media_bench: sox and ffmpeg are needed\n");
    return 1;
  }

  setenv("ORVALO_AUDIO", "capture", 1);
  setenv("ORVALO_AUDIO_CAPTURE", (folder + "/captura.wav").c_str(), 1);
  host::media::MciReset();
  std::printf("play to first sample, capture output (median of 9): WAV %.1f ms, MP3 %.1f ms\n",
              FirstSampleMs(wav, folder), FirstSampleMs(mp3, folder));

  setenv("ORVALO_AUDIO", "sdl", 1);
  host::media::MciReset();
  if (Send("open \"" + longMp3 + "\" alias musica") != "1") {
    std::fprintf(stderr, "media_bench: the five-minute MP3 did not open\n");
    return 1;
  }
  Send("play musica");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double processorBefore = ProcessorSeconds();
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double used = ProcessorSeconds() - processorBefore;
  std::printf(
      "five-minute MP3 playing, program idle: %.2f%% of one core over %.0f s "
      "(position %s ms, goal under 2%%)\n",
      100 * used / wall, wall, Send("status musica position").c_str());
  Send("close all");
  std::filesystem::remove_all(folder);
  return 0;
}
