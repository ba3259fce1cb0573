// The payload layout: reading, writing, and refusing damaged payloads.
#include <gtest/gtest.h>

#include "db/payload_reader.h"
#include "db/payload_writer.h"

namespace {

// Turns space-separated pairs of hex digits into bytes. Each pair is parsed by std::stoi in base
// 16, so "0A 1F" gives the two bytes 0x0A and 0x1F. The input must hold only pairs of hex digits
// and spaces.
std::string Hex(const char* hex) {
  std::string out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    // std::string(p, 2) takes exactly the next two characters, so a pair may sit directly against
    // the one after it with no space between.
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return out;
}

// One threat with level 2, description "D", name "N", no items.
const char kOneThreat[] =
    "01000000 02000000 00000000 0100000044 010000004E 00000000 00000000 00000000"
    "0000000000000000 0000000000000000 0000000000000000 0000000000000000 0000000000000000";

// Two threats that differ only in name, an item in each of sections D, B and E, and one checksum
// entry in B. The B path keeps its %WinDir% form, and the round trip must give it back unexpanded.
Payload Sample() {
  Payload p;
  ThreatRecord t;
  t.level = 2;
  t.confirm = 1;
  t.name = "Bad";
  t.description = "Does bad things";
  t.url = "http://example.invalid/bad";
  t.text4 = "four";
  t.text5 = "five";
  p.threats.push_back(t);
  t.name = "Worse";
  p.threats.push_back(t);
  p.sections[kSectionD].items.push_back({0x11111111, 0, "", "TRACKER"});
  p.sections[kSectionB].checksums.push_back({"d41d8cd98f00b204e9800998ecf8427e", 1});
  p.sections[kSectionB].items.push_back({0x22222222, 1, "abc", "%WinDir%\\x.dll"});
  p.sections[kSectionE].items.push_back({0x33333333, 0, "", "SOFTWARE\\BAD"});
  return p;
}

// Besides the 44 zero bytes of an empty payload, this shows that the reader accepts what the
// writer makes of nothing.
TEST(PayloadTest, EmptyPayloadIs44Bytes) {
  std::string bytes = WritePayload(Payload());
  EXPECT_EQ(bytes, std::string(44, '\0'));
  Payload p;
  std::string error;
  ASSERT_TRUE(ReadPayload(bytes, &p, &error)) << error;
  EXPECT_TRUE(p.threats.empty());
}

// Reads fixed bytes, checks every text field, then writes the result and requires the very same
// bytes, so reader and writer agree on the layout in both directions.
TEST(PayloadTest, OneThreatByteForByte) {
  std::string bytes = Hex(kOneThreat);
  Payload p;
  std::string error;
  ASSERT_TRUE(ReadPayload(bytes, &p, &error)) << error;
  ASSERT_EQ(p.threats.size(), 1u);
  EXPECT_EQ(p.threats[0].level, 2);
  EXPECT_EQ(p.threats[0].confirm, 0);
  EXPECT_EQ(p.threats[0].description, "D");
  EXPECT_EQ(p.threats[0].name, "N");
  EXPECT_EQ(p.threats[0].url, "");
  EXPECT_EQ(p.threats[0].text4, "");
  EXPECT_EQ(p.threats[0].text5, "");
  EXPECT_EQ(WritePayload(p), bytes);
}

// Compares the writer's output for both payloads instead of each field, then checks a few fields
// by hand. The trailer after the last section must survive the trip.
TEST(PayloadTest, RoundTripKeepsEverythingIncludingTrailer) {
  Payload in = Sample();
  in.trailer = "tail bytes";
  Payload out;
  std::string error;
  ASSERT_TRUE(ReadPayload(WritePayload(in), &out, &error)) << error;
  EXPECT_EQ(WritePayload(out), WritePayload(in));
  EXPECT_EQ(out.trailer, "tail bytes");
  EXPECT_EQ(out.threats[1].name, "Worse");
  EXPECT_EQ(out.threats[1].text5, "five");
  EXPECT_EQ(out.sections[kSectionB].items[0].path, "%WinDir%\\x.dll");  // unexpanded
  EXPECT_EQ(out.sections[kSectionB].items[0].name_hash, 0x22222222u);
  EXPECT_EQ(out.sections[kSectionB].checksums[0].record_number, 1u);
}

// The writer stores each string whole, with its zero bytes. The reader keeps only the part before
// the first zero but still steps over the full stored length, which is why the later fields and
// the empty trailer come out right.
TEST(PayloadTest, TextsAreCutAtAZeroByteAndTheParseGoesOn) {
  Payload in;
  ThreatRecord t;
  t.name = std::string("Na\0me", 5);
  t.description = std::string("\0hidden", 7);
  in.threats.push_back(t);
  in.sections[kSectionC].items.push_back({1, 0, std::string("ab\0c", 4), std::string("P\0Q", 3)});
  Payload out;
  std::string error;
  ASSERT_TRUE(ReadPayload(WritePayload(in), &out, &error)) << error;
  EXPECT_EQ(out.threats[0].name, "Na");
  EXPECT_EQ(out.threats[0].description, "");
  EXPECT_EQ(out.sections[kSectionC].items[0].checksum, "ab");
  EXPECT_EQ(out.sections[kSectionC].items[0].path, "P");
  EXPECT_TRUE(out.trailer.empty());
}

// Every prefix shorter than the full encoding, from zero bytes up, must fail with a non-empty
// error on one line, so no cut point passes as a whole payload.
TEST(PayloadTest, EveryTruncationIsRefusedWithAReason) {
  std::string bytes = WritePayload(Sample());
  for (size_t n = 0; n < bytes.size(); ++n) {
    Payload p;
    std::string error;
    EXPECT_FALSE(ReadPayload(std::string_view(bytes.data(), n), &p, &error)) << n;
    EXPECT_FALSE(error.empty()) << n;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Each case must fail with an error that contains its fragment. Empty input fails at the threat
// count, the first field read.
TEST(PayloadTest, ImpossibleCountsAndLengthsAreRefused) {
  struct {
    const char* name;
    std::string bytes;
    const char* reason_part;
  } cases[] = {
      {"huge threat count", Hex("FFFFFFFF") + std::string(40, '\0'), "threat count"},
      {"text longer than the rest",
       Hex("01000000 00000000 00000000 FFFFFFF0") + std::string(40, '\0'), "exceeds"},
      {"huge item count", std::string(4, '\0') + std::string(4, '\0') + Hex("00000001"),
       "item count"},
      {"empty", "", "threat count"},
  };
  for (const auto& c : cases) {
    Payload p;
    std::string error;
    EXPECT_FALSE(ReadPayload(c.bytes, &p, &error)) << c.name;
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.name << ": " << error;
  }
}

// The log shows the walk: threats first, then sections D, C, B, A and E, each ended by
// OnSectionEnd and with its checksum entries before its items. When OnItem returns false the parse
// stops, ParsePayload returns false and the error is the visitor's StopReason.
TEST(PayloadTest, VisitorSeesPiecesInFileOrderAndCanStop) {
  struct Recorder : PayloadVisitor {
    std::string log;
    bool stop_at_item = false;
    bool OnThreat(uint32_t n, const PayloadThreatView& t, size_t) override {
      log += "T" + std::to_string(n) + std::string(t.name) + " ";
      return true;
    }
    bool OnChecksumEntry(PayloadSection s, std::string_view, uint32_t r) override {
      log += std::string("C") + PayloadSectionLetter(s) + std::to_string(r) + " ";
      return true;
    }
    bool OnItem(PayloadSection s, const PayloadItemView& i) override {
      log += std::string("I") + PayloadSectionLetter(s) + std::string(i.path) + " ";
      return !stop_at_item;
    }
    bool OnSectionEnd(PayloadSection s, size_t) override {
      log += std::string("E") + PayloadSectionLetter(s) + " ";
      return true;
    }
    std::string StopReason() const override { return "stopped here"; }
  } r;
  std::string error;
  ASSERT_TRUE(ParsePayload(WritePayload(Sample()), &r, &error)) << error;
  EXPECT_EQ(r.log,
            "T0Bad T1Worse IDTRACKER ED EC CB1 IB%WinDir%\\x.dll EB EA IESOFTWARE\\BAD EE ");
  Recorder stopper;
  stopper.stop_at_item = true;
  EXPECT_FALSE(ParsePayload(WritePayload(Sample()), &stopper, &error));
  EXPECT_EQ(error, "stopped here");
}

}  // namespace
