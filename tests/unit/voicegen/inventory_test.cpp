// Tests of the unit inventory, the database layout and the list of recordings.
#include "tools/voicegen/inventory.h"

#include <gtest/gtest.h>

#include <set>

#include "support/cases.h"
#include "tools/voicegen/database.h"
#include "tools/voicegen/recordings.h"

namespace voicegen {
namespace {

// Each case pairs a segment spelling with its expected unit name: letters are upper-cased after
// "$", "^" becomes "CIRC" and "~" becomes "TIL", so "nho^" gives "$NHOCIRC" and "kwa~" gives
// "$KWATIL".
TEST(VoicegenInventory, SegmentsAreNamedAsTheEngineSpellsThem) {
  using Segment = std::pair<const char*, const char*>;
  const Segment cases[] = {
      {"ka", "$KA"},     {"e^w", "$EWCIRC"},   {"a~w", "$AWTIL"},   {"a~", "$ATIL"}, {"rr", "$RR"},
      {"tchi", "$TCHI"}, {"nho^", "$NHOCIRC"}, {"kwa~", "$KWATIL"}, {"s", "$S"},
  };
  // ForEachCase is keyed by the segment, so a failing case names its segment.
  testing_support::ForEachCase(cases, &Segment::first,
                               [](const Segment& c) { EXPECT_EQ(UnitName(c.first), c.second); });
}

TEST(VoicegenInventory, NamesAreShortUniqueAndInIndexOrder) {
  std::vector<Unit> units = BuildInventory();
  // The count is only a floor; the exact size of the inventory is not pinned.
  ASSERT_GT(units.size(), 300u);
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_LE(units[i].name.size(), 8u) << units[i].name;
    EXPECT_EQ(units[i].name[0], '$');
    // A strict less-than against the previous name checks sorted order and uniqueness at once,
    // since a duplicate would compare equal and fail.
    if (i > 0) EXPECT_LT(units[i - 1].name, units[i].name);
  }
}

TEST(VoicegenInventory, HoldsTheUnitsTheEngineFallsBackTo) {
  // Names of one or two characters play noise when missing, and the engine's fallbacks
  // end in the nasal murmur, lone vowels and "CIRC" vowels: all must be there.
  std::set<std::string> names;
  // Collecting the names into a set lets the checks below ask by name, whatever order the
  // inventory has.
  for (const Unit& u : BuildInventory()) names.insert(u.name);
  for (const char* required :
       {"$A",     "$E",     "$I",     "$O",     "$U",    "$W",    "$Y",    "$NN",   "$RR",
        "$S",     "$B",     "$C",     "$D",     "$F",    "$G",    "$J",    "$K",    "$L",
        "$M",     "$N",     "$P",     "$Q",     "$R",    "$T",    "$V",    "$X",    "$Z",
        "$ACIRC", "$ECIRC", "$OCIRC", "$ATIL",  "$ETIL", "$ITIL", "$OTIL", "$UTIL", "$AWTIL",
        "$AYTIL", "$EYTIL", "$OYTIL", "$UYTIL", "$TCH",  "$DJ",   "$KS",   "$NH",   "$LH"}) {
    EXPECT_TRUE(names.count(required)) << required;
  }
  // Every onset with every vowel, whenever the name fits the index.
  for (const Symbol& onset : Onsets()) {
    for (const Symbol& vowel : Vowels()) {
      std::string name = UnitName(onset.ours + vowel.ours);
      // Combinations whose name runs past eight characters are skipped rather than required.
      if (name.size() <= 8) EXPECT_TRUE(names.count(name)) << name;
    }
  }
}

TEST(VoicegenDatabase, RecordsAreSortedFifteenBytesPointingIntoTheSamples) {
  std::vector<DatabaseUnit> units = {
      {"$KA", {1, 2, 3}}, {"$A", {4}}, {"$KACIRC", {5, 6}}, {"$K", {}}};
  // The input is unsorted, and the records come back sorted by name: "$KA" sorts before "$KACIRC"
  // because a prefix orders first.
  DatabaseFiles files = LayDatabase(units);
  ASSERT_EQ(files.index.size(), 4u * 15);
  const char* order[] = {"$A", "$K", "$KA", "$KACIRC"};
  std::size_t total = 0;
  for (int r = 0; r < 4; ++r) {
    // As read here, each record holds the name's length in byte 0 and the name from byte 1, the
    // sample length little-endian in bytes 9-10 and the sample offset little-endian in bytes
    // 11-14.
    const std::uint8_t* rec = files.index.data() + 15 * r;
    std::string name(reinterpret_cast<const char*>(rec + 1), rec[0]);
    EXPECT_EQ(name, order[r]);
    unsigned length = rec[9] | rec[10] << 8;
    unsigned offset = rec[11] | rec[12] << 8 | rec[13] << 16 | unsigned(rec[14]) << 24;
    // Offsets run on from the lengths: "$A" at 0 with length 1, "$K" at 1 with length 0, "$KA" at
    // 1 with length 3 and "$KACIRC" at 4, so an empty unit shares its offset with the next record.
    EXPECT_EQ(offset, total) << name;
    total += length;
  }
  // The samples are laid out in index order, not input order: 4 from "$A", then 1 2 3 from "$KA",
  // then 5 6.
  EXPECT_EQ(files.samples, (std::vector<std::uint8_t>{4, 1, 2, 3, 5, 6}));
}

TEST(VoicegenRecordings, EveryNameTheProgramPlaysIsRecorded) {
  std::set<std::string> names;
  for (const Recording& r : Recordings()) {
    // insert reports false in .second for a name already in the set, which flags a name recorded
    // twice.
    EXPECT_TRUE(names.insert(r.name).second) << "twice: " << r.name;
    EXPECT_FALSE(r.text.empty()) << r.name;
    EXPECT_LE(r.name.size(), 8u) << r.name;
  }
  const char* required[] = {
      "_zero",    "_MENOS",   "_SEMBAT",  "_SEMENER", "_DEL",     "_FALACI",  "_FALDLG",
      "_VELOC",   "_APFCPO",  "_APICPO",  "_CPOAPA",  "_unknown", "_FON65",   "_FON90",
      "_FON97",   "_FON122",  "_um",      "_uma",     "_dois",    "_duas",    "_tres",
      "_quatorz", "_dezesse", "_dezeset", "_dezenov", "_cinquen", "_cem",     "_cento",
      "_duzento", "_quinhen", "_e",       "_mil",     "_milhao",  "_milhoes", "_bilhao",
      "_bilhoes", "_trilhao", "_trilhoe", "_hora",    "_horas",   "_minuto",  "_minutos",
      "_de",      "_primeir", "_Domingo", "_Terca",   "_Sabado",  "_Marco",   "_Feverei",
      "_Setembr", "_Novembr", "_Dezembr", "_32",      "_65",      "_97",      "_126",
      "_199",     "_231",     "_224",     "_250",
  };
  for (const char* name : required) EXPECT_TRUE(names.count(name)) << name;
  // Letters, digits and the accented letters all have their recordings.
  for (int code = 33; code <= 126; ++code) EXPECT_TRUE(names.count("_" + std::to_string(code)));
  // Together with the range 33..126 above, this requires one recording for every code in the
  // range, named "_" and the decimal code, as in "_199".
  for (int code = 192; code <= 220; ++code) EXPECT_TRUE(names.count("_" + std::to_string(code)));
  EXPECT_EQ(TouchToneNames().size(), 12u);
}

}  // namespace
}  // namespace voicegen
