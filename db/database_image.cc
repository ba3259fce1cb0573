// vizuz.dat images: the payload compressed, then enciphered with the database
// key, through the codec stream and its libraries.
#include <memory>

#include "db/codec_keys.h"
#include "db/codec_stream.h"
#include "db/payload_reader.h"
#include "db/payload_writer.h"

namespace {

// An empty folder picks the default constructor, which binds the libraries from the program
// folder; any other folder is passed on as given, with its trailing separator.
std::unique_ptr<CCodecStream> NewCodec(const std::string& library_folder) {
  return library_folder.empty() ? std::make_unique<CCodecStream>()
                                : std::make_unique<CCodecStream>(library_folder);
}

const char kUnbound[] = "the codec libraries compress.dll and enc_dec.dll could not be bound";

}  // namespace

bool DecodeDatabaseImage(std::string_view image, std::string* payload, std::string* error,
                         const std::string& library_folder) {
  payload->clear();
  std::unique_ptr<CCodecStream> codec = NewCodec(library_folder);
  if (!codec->IsBound()) {
    *error = kUnbound;
    return false;
  }
  codec->SetKey(kDatabaseKey);
  // Both switches on: decoding deciphers with the key and then decompresses, and an empty result
  // from either step fails the whole image.
  codec->SetOptions("", 1, 1);
  codec->SetDirection(CCodecStream::kDecode);
  codec->Rewind();
  // The whole image is one block; one longer than kCodecMaxBlock bytes is refused.
  if (!codec->Process(image.data(), image.size())) {
    *error = "the database file could not be deciphered and decompressed (damaged or not ours)";
    return false;
  }
  size_t n = codec->Length();
  codec->Rewind();
  payload->resize(n);
  // ReadOut gives -1 at the end, so a failed or short read differs from n and is rejected.
  if (n > 0 && codec->ReadOut(&(*payload)[0], n) != static_cast<int64_t>(n)) {
    payload->clear();
    *error = "the decoded database could not be read back";
    return false;
  }
  return true;
}

bool EncodeDatabaseImage(std::string_view payload, std::string* image, std::string* error,
                         const std::string& library_folder) {
  image->clear();
  std::unique_ptr<CCodecStream> codec = NewCodec(library_folder);
  if (!codec->IsBound()) {
    *error = kUnbound;
    return false;
  }
  codec->SetKey(kDatabaseKey);
  codec->SetOptions("", 1, 1);
  // This writes the 80-byte header and the empty extra text first, so the output starts with the
  // header at offset 0.
  codec->SetDirection(CCodecStream::kEncode);
  if (!codec->Process(payload.data(), payload.size())) {
    *error = "the payload could not be compressed and enciphered";
    return false;
  }
  // The encode direction starts the output with the codec header; the
  // database file holds only the enciphered data after it.
  size_t n = codec->Length();
  codec->Rewind();
  std::string all(n, '\0');
  if (n > 0 && codec->ReadOut(&all[0], n) != static_cast<int64_t>(n)) {
    *error = "the encoded database could not be read back";
    return false;
  }
  // Keeps the assign below from starting past the end of the output.
  if (all.size() < CodecHeader::kSize) {
    *error = "the codec wrote no header";
    return false;
  }
  // Drops the header; the extra text is empty, so the enciphered bytes follow it directly. For
  // example, 1,000 bytes of output give a 920-byte image.
  image->assign(all, CodecHeader::kSize, std::string::npos);
  return true;
}
