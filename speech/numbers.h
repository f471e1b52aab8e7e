// Numbers, the time and the date, spoken by joining recorded Portuguese words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace speech {

enum class Gender : uint8_t { Masculine, Feminine };

// Plays the recording of each word in order as one sound; with Feminine, a last word
// um or dois is said as uma or duas.
void SpeakWords(std::string_view words, Gender gender);

// The recording file name ("_" and at most 8 characters) of one word; the accented
// letters of the number words are written plain ("tr\xEAs" is "_tres").
std::string WordFileName(std::string_view word);

void SpeakHoursMinutes(int hours, int minutes);
void SpeakTimeNow();
void SpeakDate(int day, int month, int year);
void SpeakToday();

}  // namespace speech
