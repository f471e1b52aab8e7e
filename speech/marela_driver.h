// The Marela engine as the synthesizer dispatcher's kind 3: the [MARELATTS] settings,
// the engine's sink into the WAV player and the screen, and the wake-up posts.
#pragma once

#include <cstdint>
#include <string_view>

#include "speech/sound.h"

namespace speech {

// The private message posted after each driver call so that a message wait returns.
constexpr int kWakeMarela = 2980;

bool MarelaDriverOpen(int32_t voice, int32_t speed, int32_t pitch);
void MarelaDriverSpeak(std::string_view text);
bool MarelaDriverBusy();
void MarelaDriverStop();
void MarelaDriverClose();

// The operations above in the dispatcher's shape.
const SynthAdapter& MarelaAdapter();

}  // namespace speech
