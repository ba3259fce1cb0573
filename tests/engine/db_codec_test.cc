/*
 * Tests the codec layer: the Blowfish cipher behind bfEnc and bfDec, the compressor behind
 * zCompress and zDecompress, and CCodecStream, which writes a header and runs data through either
 * codec or both. The free functions return a block that the caller frees with the matching free
 * function, and they signal refusal with a null block of length zero. A stream is set up with
 * SetKey, SetOptions and SetDirection, because the encode direction writes its header from the
 * options. Then come Rewind and Process. The last tests swap in function tables with different
 * return values, to show that success is judged by the block alone.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/codec/blowfish.h"
#include "db/codec/codec_api.h"
#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "gtest/gtest.h"

namespace {

// Reads hex two digits at a time; a trailing odd digit is ignored.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  // A fixed seed gives the same bytes on every run, so a failure repeats.
  std::mt19937 rng(seed);
  std::string s(n, 0);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Text-like data that compresses.
std::string Record(size_t n) {
  // Repeats a path-like line with a growing number until there are n bytes, then cuts to exactly
  // n. The repetition is what lets it compress.
  std::string s;
  while (s.size() < n) s += "C:\\WINDOWS\\SYSTEM32\\EVIL" + std::to_string(s.size()) + ".DLL|";
  return s.substr(0, n);
}

// Calls one codec function and takes its block into a string.
template <typename Fn, typename FreeFn, typename... Args>
bool Call(Fn fn, FreeFn free_fn, std::string* out, Args... args) {
  // Preset to a non-null pointer and a nonzero length, so a refusal must be seen to clear both
  // rather than leave them alone.
  void* block = reinterpret_cast<void*>(1);
  uint32_t len = 12345;
  int rc = fn(args..., &block, &len);
  if (rc != 0) {
    EXPECT_EQ(block, nullptr);  // a refusal is an empty block
    EXPECT_EQ(len, 0u);
    return false;
  }
  // The block is copied out before it is freed with the same library's free function.
  out->assign(static_cast<const char*>(block), len);
  free_fn(block);
  return true;
}

// Arguments go key, then data, then size; Call appends the block and length pointers last.
bool Enc(const char* key, const std::string& in, std::string* out) {
  return Call(bfEnc, bfFree, out, key, static_cast<const void*>(in.data()),
              static_cast<uint32_t>(in.size()));
}
bool Dec(const char* key, const std::string& in, std::string* out) {
  return Call(bfDec, bfFree, out, key, static_cast<const void*>(in.data()),
              static_cast<uint32_t>(in.size()));
}
bool Pack(const std::string& in, std::string* out) {
  return Call(zCompress, zFree, out, static_cast<const void*>(in.data()),
              static_cast<uint32_t>(in.size()));
}
bool Unpack(const std::string& in, std::string* out) {
  return Call(zDecompress, zFree, out, static_cast<const void*>(in.data()),
              static_cast<uint32_t>(in.size()));
}

std::string ReadAll(CCodecStream* stream) {
  // Reads from the start as many bytes as Length reports and expects the read to deliver all of
  // them.
  std::string out(stream->Length(), 0);
  stream->Rewind();
  if (!out.empty()) {
    EXPECT_EQ(stream->ReadOut(&out[0], out.size()), static_cast<int64_t>(out.size()));
  }
  return out;
}

}  // namespace

// Eric Young's test vectors as published with Blowfish: key, clear, cipher.
TEST(BlowfishTest, PublishedEcbVectors) {
  const char* vectors[][3] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
  };
  // Each vector is checked both ways: encryption must give the cipher, and decryption must bring
  // the clear block back.
  for (const auto& v : vectors) {
    std::vector<uint8_t> key = Hex(v[0]), clear = Hex(v[1]), cipher = Hex(v[2]);
    Blowfish bf(key.data(), key.size());
    uint8_t out[8], back[8];
    bf.EncryptBlock(clear.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), cipher) << v[0] << " " << v[1];
    bf.DecryptBlock(out, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), clear) << v[0];
  }
}

// The same author's key-length vectors: clear FEDCBA9876543210 under the
// first n bytes of one key, n = 1..24 (our keys are 38 bytes long).
TEST(BlowfishTest, PublishedKeyLengthVectors) {
  const char* ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  std::vector<uint8_t> key = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  std::vector<uint8_t> clear = Hex("FEDCBA9876543210");
  for (size_t n = 1; n <= 24; ++n) {
    // Only the first n bytes of the 24-byte key are passed, so each pass uses a different key.
    Blowfish bf(key.data(), n);
    uint8_t out[8];
    bf.EncryptBlock(clear.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Hex(ciphers[n - 1])) << "key length " << n;
  }
}

TEST(CipherTest, CbcWithZeroIvBehindALengthBlockGivesBackExactLengths) {
  // The first block under CBC with a zero vector is the ECB block of the
  // length block: pins the mode, the byte order and the layout.
  std::string sealed;
  ASSERT_TRUE(Enc("key", std::string(5, 'x'), &sealed));
  // The length block holds the clear length 5 as four little-endian bytes, followed by four check
  // bytes.
  std::vector<uint8_t> first = {5, 0, 0, 0, 'Q', 'X', 'B', 'F'}, expect(8);
  Blowfish bf(reinterpret_cast<const uint8_t*>("key"), 3);
  bf.EncryptBlock(first.data(), expect.data());
  EXPECT_EQ(sealed.substr(0, 8), std::string(expect.begin(), expect.end()));

  // The sizes sit on both sides of the 8-byte block edge, plus larger ones.
  for (size_t n : {0, 1, 7, 8, 9, 15, 16, 1000, 5892}) {
    std::string clear = RandomBytes(n, static_cast<uint32_t>(n));
    ASSERT_TRUE(Enc(kDatabaseKey, clear, &sealed));
    // The sealed size is one length block plus the data rounded up to whole 8-byte blocks. For
    // example, n = 9 gives 8 + 16 = 24, and n = 0 gives 8.
    EXPECT_EQ(sealed.size(), 8 + (n + 7) / 8 * 8) << n;
    std::string back;
    ASSERT_TRUE(Dec(kDatabaseKey, sealed, &back)) << n;
    EXPECT_EQ(back, clear);
    // Bytes after the enciphered data (the rest of a codec header in the
    // first block of an ignore list) do not disturb it.
    ASSERT_TRUE(Dec(kDatabaseKey, sealed + std::string(13, '\x5a'), &back)) << n;
    EXPECT_EQ(back, clear);
  }
}

TEST(CipherTest, KeysBeyondFiftySixBytesUseTheFirstFiftySix) {
  std::string k56(56, 'k'), k60 = k56 + "tail", sealed56, sealed60;
  ASSERT_TRUE(Enc(k56.c_str(), "secret", &sealed56));
  ASSERT_TRUE(Enc(k60.c_str(), "secret", &sealed60));
  // Blowfish uses at most 56 key bytes, so the four extra bytes change nothing.
  EXPECT_EQ(sealed56, sealed60);
}

TEST(CipherTest, RefusesWhatItCannotDecipher) {
  std::string clear = Record(5892), sealed, back;
  ASSERT_TRUE(Enc(kIgnoreListKey, clear, &sealed));

  // Cutting three bytes leaves a partial last block.
  EXPECT_FALSE(Dec(kIgnoreListKey, sealed.substr(0, sealed.size() - 3), &back));  // cut short
  EXPECT_FALSE(Dec(kIgnoreListKey, "", &back));
  EXPECT_FALSE(Dec("", sealed, &back));                                           // no key
  EXPECT_FALSE(Enc("", clear, &back));
  // A wrong key garbles the check bytes of the length block.
  EXPECT_FALSE(Dec(kDatabaseKey, sealed, &back));
  std::string damaged = sealed;
  damaged[damaged.size() - 1] ^= 0x40;
  // A single flipped bit in the last byte must also be refused rather than giving back altered
  // data.
  EXPECT_FALSE(Dec(kIgnoreListKey, damaged, &back));

  void* block = nullptr;
  uint32_t len = 0;
  // A null input with a nonzero length is refused by both functions, and the block stays null.
  EXPECT_NE(bfDec(kIgnoreListKey, nullptr, 16, &block, &len), 0);
  EXPECT_NE(bfEnc(kIgnoreListKey, nullptr, 16, &block, &len), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(CompressTest, RoundTripsAndShrinksText) {
  for (size_t n : {0, 1, 100, 5892, 300000}) {
    std::string clear = Record(n), packed, back;
    ASSERT_TRUE(Pack(clear, &packed)) << n;
    if (n >= 5892) {
      // For the repetitive text at 5892 bytes and above, the packed block must be under a quarter
      // of the clear size.
      EXPECT_LT(packed.size(), clear.size() / 4);
    }
    ASSERT_TRUE(Unpack(packed, &back)) << n;
    EXPECT_EQ(back, clear);
  }
  // Random bytes barely compress but must still round trip.
  std::string noise = RandomBytes(70000, 7), packed, back;
  ASSERT_TRUE(Pack(noise, &packed));
  ASSERT_TRUE(Unpack(packed, &back));
  EXPECT_EQ(back, noise);
}

TEST(CompressTest, RefusesDamagedOrInconsistentBlocks) {
  std::string clear = Record(20000), packed, back;
  ASSERT_TRUE(Pack(clear, &packed));

  // Overwrites the first four bytes, the stated unpacked length, low byte first, and keeps the
  // rest of the block. The clear text is 20000 bytes, so 19999 and 20001 are each off by one.
  auto with_length = [&](uint32_t stated) {
    std::string s = packed;
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(stated >> (8 * i));
    return s;
  };
  struct Case {
    std::string block;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {packed.substr(0, 4), "a length and no stream"},
      {packed.substr(0, packed.size() / 2), "a cut stream"},
      {packed + "x", "bytes after the stream"},
      {with_length(19999), "stated length too short"},
      {with_length(20001), "stated length too long"},
      {with_length(0xFFFFFFFFu), "a length no block can have"},
      {with_length(kCodecMaxBlock), "a length the stream could never give"},
      {RandomBytes(4096, 3), "garbage"},
  };
  std::string flipped = packed;
  flipped[packed.size() / 2] ^= 0x10;
  for (const Case& c : cases) EXPECT_FALSE(Unpack(c.block, &back)) << c.why;
  EXPECT_FALSE(Unpack(flipped, &back)) << "a flipped bit (adler-32 or inflate catches it)";
}

TEST(CodecStreamTest, HeaderBytesAtTheirOffsets) {
  CCodecStream stream;
  // A default-constructed stream already reports itself bound.
  ASSERT_TRUE(stream.IsBound());
  stream.SetKey(kIgnoreListKey);
  stream.SetOptions("", 1, 1);
  stream.SetDirection(CCodecStream::kEncode);
  // SetDirection(kEncode) writes the 80-byte header at once, so Length counts it before any data.
  ASSERT_EQ(stream.Length(), 80u);
  std::string h(80, 0);
  stream.Rewind();
  ASSERT_EQ(stream.ReadOut(&h[0], 80), 80);
  EXPECT_EQ(h.substr(0, 16), std::string("SCFILESPYWAREDB\0", 16));
  double version;
  std::memcpy(&version, &h[16], 8);
  EXPECT_EQ(version, 1.0);
  EXPECT_EQ(h.substr(16, 8), std::string("\0\0\0\0\0\0\xF0\x3F", 8));  // little-endian double
  EXPECT_EQ(h.substr(24, 37), std::string("0B38BEBE-049B-879A-6400-808D5F942016\0", 37));
  EXPECT_EQ(h.substr(64, 4), std::string("\1\0\0\0", 4));  // encipher
  EXPECT_EQ(h.substr(68, 4), std::string("\1\0\0\0", 4));  // compress
  EXPECT_EQ(h.substr(72, 4), std::string("\0\0\0\0", 4));  // extra text length

  // The switches and the extra text land where they belong.
  stream.SetOptions("extra!", 1, 0);
  stream.SetDirection(CCodecStream::kEncode);
  // Six bytes of extra text follow the 80-byte header, giving 86.
  ASSERT_EQ(stream.Length(), 86u);
  stream.Rewind();
  std::string h2(86, 0);
  stream.ReadOut(&h2[0], 86);
  // SetOptions takes the extra text, then the compress switch, then the encipher switch. So
  // ("extra!", 1, 0) gives encipher 0 at offset 64, compress 1 at 68 and length 6 at 72.
  EXPECT_EQ(h2.substr(64, 12), std::string("\0\0\0\0\1\0\0\0\6\0\0\0", 12));
  EXPECT_EQ(h2.substr(80), "extra!");

  // The decode direction writes nothing ahead.
  stream.SetDirection(CCodecStream::kDecode);
  // Switching to decode leaves the stream empty, even after an encode header was written.
  EXPECT_EQ(stream.Length(), 0u);
}

TEST(CodecStreamTest, RoundTripsInAllFourSwitchCombinations) {
  const std::string clear = Record(5892);
  for (int compress = 0; compress <= 1; ++compress) {
    for (int encipher = 0; encipher <= 1; ++encipher) {
      SCOPED_TRACE("compress " + std::to_string(compress) + " encipher " + std::to_string(encipher));
      CCodecStream enc;
      enc.SetKey(kDatabaseKey);
      enc.SetOptions("", compress, encipher);
      enc.SetDirection(CCodecStream::kEncode);
      enc.Truncate();  // drop the header, as a file writer that wants the block alone
      enc.Rewind();
      ASSERT_TRUE(enc.Process(clear.data(), clear.size()));
      std::string coded = ReadAll(&enc);
      // With both switches off, the data passes through unchanged.
      if (!compress && !encipher) {
        EXPECT_EQ(coded, clear);
      } else {
        EXPECT_NE(coded, clear);
      }
      if (compress) {
        EXPECT_LT(coded.size(), clear.size());
      }

      CCodecStream dec;
      dec.SetKey(kDatabaseKey);
      dec.SetOptions("", compress, encipher);
      dec.SetDirection(CCodecStream::kDecode);
      dec.Rewind();
      ASSERT_TRUE(dec.Process(coded.data(), coded.size()));
      // Decoding must give back exactly the clear length, not a padded one.
      ASSERT_EQ(dec.Length(), clear.size());
      EXPECT_EQ(ReadAll(&dec), clear);
    }
  }
}

TEST(CodecStreamTest, WrongKeyAndDamagedInputFailCleanly) {
  const std::string clear = Record(5892);
  CCodecStream enc;
  enc.SetKey(kDatabaseKey);
  enc.SetOptions("", 1, 1);
  enc.SetDirection(CCodecStream::kEncode);
  enc.Truncate();
  enc.Rewind();
  ASSERT_TRUE(enc.Process(clear.data(), clear.size()));
  std::string coded = ReadAll(&enc);
  ASSERT_FALSE(coded.empty());

  struct Case {
    std::string key;
    std::string data;
    const char* why;
  } cases[] = {
      {kIgnoreListKey, coded, "the other file's key"},
      {kDatabaseKey, coded.substr(0, coded.size() - 8), "a cut file"},
      {kDatabaseKey, coded.substr(0, 13), "a few bytes"},
      {kDatabaseKey, RandomBytes(coded.size(), 11), "garbage"},
      {kDatabaseKey, "", "an empty file"},
  };
  for (const Case& c : cases) {
    CCodecStream dec;
    dec.SetKey(c.key);
    dec.SetOptions("", 1, 1);
    dec.SetDirection(CCodecStream::kDecode);
    dec.Rewind();
    EXPECT_FALSE(dec.Process(c.data.data(), c.data.size())) << c.why;
    // A failed decode leaves nothing in the stream, so no partial or garbled data can be read
    // back.
    EXPECT_EQ(dec.Length(), 0u) << c.why;
  }
}

TEST(CodecStreamTest, DirectionNoneWritesNothing) {
  CCodecStream stream;
  stream.SetOptions("", 1, 1);
  stream.SetDirection(CCodecStream::kNone);
  // With no direction, Process accepts the data but writes nothing, not even a header.
  EXPECT_TRUE(stream.Process("abc", 3));
  EXPECT_EQ(stream.Length(), 0u);
}

namespace {

// Stand-ins for codec libraries made elsewhere to the same interface: the
// real functions underneath, with other return values. The program must go
// by the result block alone.
int QX_CODEC_CALL PackReturnsLength(const void* in, uint32_t n, void** out, uint32_t* len) {
  // Returns the output length instead of 0 on success.
  zCompress(in, n, out, len);
  return static_cast<int>(*len);
}
int QX_CODEC_CALL UnpackReturnsLength(const void* in, uint32_t n, void** out, uint32_t* len) {
  zDecompress(in, n, out, len);
  return static_cast<int>(*len);
}
int QX_CODEC_CALL EncReturnsOne(const char* key, const void* in, uint32_t n, void** out, uint32_t* len) {
  // Returns 1 even on success, which a check of the return value alone would read as failure.
  bfEnc(key, in, n, out, len);
  return 1;
}
int QX_CODEC_CALL DecReturnsOne(const char* key, const void* in, uint32_t n, void** out, uint32_t* len) {
  bfDec(key, in, n, out, len);
  return 1;
}
// Refuses by an empty block alone, saying 0 all the same.
int QX_CODEC_CALL UnpackRefusesQuietly(const void*, uint32_t, void** out, uint32_t* len) {
  *out = nullptr;
  *len = 0;
  return 0;
}
int QX_CODEC_CALL DecRefusesQuietly(const char*, const void*, uint32_t, void** out, uint32_t* len) {
  *out = nullptr;
  *len = 0;
  return 0;
}

// Fills a function table with the built-in codec functions, which the tests then patch one entry
// at a time.
CodecFunctions OurFunctions() {
  CodecFunctions f;
  f.zCompress = zCompress;
  f.zDecompress = zDecompress;
  f.zFree = zFree;
  f.bfEnc = bfEnc;
  f.bfDec = bfDec;
  f.bfFree = bfFree;
  return f;
}

std::string EncodeWith(const CodecFunctions& f, const std::string& clear, int compress, int encipher,
                       bool* ok) {
  // The stream takes ownership of a codec library built from the given table.
  CCodecStream enc(std::make_unique<CCodecLibrary>(f));
  enc.SetKey(kDatabaseKey);
  enc.SetOptions("", compress, encipher);
  enc.SetDirection(CCodecStream::kEncode);
  enc.Truncate();
  enc.Rewind();
  *ok = enc.Process(clear.data(), clear.size());
  return ReadAll(&enc);
}

}  // namespace

TEST(CodecStreamTest, ResultBlockAloneTellsSuccessWhateverTheReturnValue) {
  const std::string clear = Record(3000);
  CodecFunctions odd = OurFunctions();
  // odd keeps every result but returns nonzero. quiet returns 0 with an empty block when decoding,
  // while its encoding still uses the built-in functions, so encoding succeeds for both.
  odd.zCompress = PackReturnsLength;
  odd.zDecompress = UnpackReturnsLength;
  odd.bfEnc = EncReturnsOne;
  odd.bfDec = DecReturnsOne;
  CodecFunctions quiet = OurFunctions();
  quiet.zDecompress = UnpackRefusesQuietly;
  quiet.bfDec = DecRefusesQuietly;

  struct Case {
    const char* why;
    const CodecFunctions* functions;
    int compress, encipher;
    bool decodes;
  } cases[] = {
      {"non-zero returns with results, both codecs", &odd, 1, 1, true},
      {"non-zero returns with results, compression", &odd, 1, 0, true},
      {"non-zero returns with results, cipher", &odd, 0, 1, true},
      {"zero returns with empty blocks, both codecs", &quiet, 1, 1, false},
      {"zero returns with empty blocks, compression", &quiet, 1, 0, false},
      {"zero returns with empty blocks, cipher", &quiet, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bool encoded = false;
    std::string coded = EncodeWith(*c.functions, clear, c.compress, c.encipher, &encoded);
    ASSERT_TRUE(encoded);
    ASSERT_FALSE(coded.empty());

    CCodecStream dec(std::make_unique<CCodecLibrary>(*c.functions));
    dec.SetKey(kDatabaseKey);
    dec.SetOptions("", c.compress, c.encipher);
    dec.SetDirection(CCodecStream::kDecode);
    dec.Rewind();
    // Success must follow the block: odd decodes despite its return values, quiet is refused
    // despite returning 0, and a refused stream stays empty.
    EXPECT_EQ(c.decodes, dec.Process(coded.data(), coded.size()));
    EXPECT_EQ(c.decodes ? clear : std::string(), ReadAll(&dec));
  }
}

TEST(CodecStreamTest, AnEmptyResultIsARefusal) {
  // Our own libraries give an empty block for an enciphered or compressed
  // empty input: decoding it is refused, as no file of the program holds one.
  for (int compress = 0; compress <= 1; ++compress) {
    // Tries each switch alone: compress without encipher, then encipher without compress.
    int encipher = 1 - compress;
    bool encoded = false;
    std::string coded = EncodeWith(OurFunctions(), "", compress, encipher, &encoded);
    ASSERT_TRUE(encoded);
    CCodecStream dec;
    dec.SetKey(kDatabaseKey);
    dec.SetOptions("", compress, encipher);
    dec.SetDirection(CCodecStream::kDecode);
    // Encoding the empty input succeeds, but decoding its result is refused and leaves the stream
    // empty.
    EXPECT_FALSE(dec.Process(coded.data(), coded.size())) << compress;
    EXPECT_EQ(dec.Length(), 0u);
  }
}
