#include "scan/posix/hive_file.h"

#include <fcntl.h>
#include <hivex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "base/posix/host_name.h"
#include "base/text.h"
#include "scan/hive_log.h"

namespace {

// Zeros after the copy's end. A list cell may claim more entries than it
// holds (libhivex checks some counts against their cell, not all): up to
// 65535 four-byte offsets past any cell then read zeros of the copy.
constexpr size_t kPadding = 512 * 1024;

hive_h* H(void* p) { return static_cast<hive_h*>(p); }

// One code point in the ANSI code page, '?' where it has none (as the
// system's own conversion does).
void AppendAnsi(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
    return;
  }
  char utf8[4];
  size_t n = 0;
  if (cp < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out->push_back('?');
    return;
  }
  utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  std::string one;
  if (Utf8ToCp1252(std::string_view(utf8, n), &one) && one.size() == 1) {
    out->append(one);
  } else {
    out->push_back('?');
  }
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string OpenFailure(int err) {
  switch (err) {
    case ENOTSUP:
    case EINVAL:
      return "is not a registry hive or is damaged";
    case ENOMEM:
      return "is too large to read";
    default:
      return std::string("cannot be read (") + std::strerror(err) + ")";
  }
}

}  // namespace

std::string Utf16ToAnsi(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                    (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    if (unit == 0) break;
    // A surrogate pair stands for one character beyond the code page.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                     (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) i += 2;
      out.push_back('?');
      continue;
    }
    AppendAnsi(unit, &out);
  }
  return out;
}

std::string HiveNameToAnsi(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  auto escape = [&out](uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "[U+%04X]", static_cast<unsigned>(cp));
    out += buf;
  };
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    bool ok = c < 0x80 || extra > 0;
    for (size_t k = 1; ok && c >= 0x80 && k <= extra; ++k) {
      if (i + k >= utf8.size()) {
        ok = false;
        break;
      }
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      escape(0xFFFD);
      ++i;
      continue;
    }
    i += c < 0x80 ? 1 : extra + 1;
    // A control character would break the lines names are shown in.
    if (cp < 0x20 || cp == 0x7F) {
      escape(cp);
      continue;
    }
    std::string one;
    AppendAnsi(cp, &one);
    if (one == "?" && cp != '?') {
      escape(cp);
    } else {
      out += one;
    }
  }
  return out;
}

std::string Utf8ToAnsiLossy(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    bool ok = extra > 0 && i + extra < text.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    AppendAnsi(cp, &out);
    i += extra + 1;
  }
  return out;
}

HiveFile::~HiveFile() {
  if (hive_ != nullptr) hivex_close(H(hive_));
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<HiveFile> HiveFile::Open(const std::string& host_path,
                                         const std::string& display_name, std::string* error) {
  // On a confined volume the path is reached without following a link.
  HostName name;
  int in = name.Locate(host_path) ? name.Open(O_RDONLY | O_NONBLOCK | O_NOCTTY) : -1;
  if (in < 0) {
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    *error = display_name + " is not a file";
    return nullptr;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxHiveSize) {
    close(in);
    *error = display_name + " is too large to be a registry hive";
    return nullptr;
  }
  int copy = memfd_create("hive", MFD_CLOEXEC);
  if (copy < 0) {
    close(in);
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  std::string chunk(1 << 20, '\0');
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, &chunk[0], chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(copy, chunk.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  int err = errno;
  close(in);
  if (!ok) {
    close(copy);
    *error = display_name + " " + OpenFailure(err);
    return nullptr;
  }
  return OpenCopy(copy, display_name, false, error);
}

std::unique_ptr<HiveFile> HiveFile::OpenImage(const std::string& image,
                                              const std::string& display_name,
                                              std::string* error) {
  return FromImage(image, display_name, false, error);
}

std::unique_ptr<HiveFile> HiveFile::OpenForChange(const std::string& image,
                                                  const std::string& display_name,
                                                  std::string* error) {
  return FromImage(image, display_name, true, error);
}

std::unique_ptr<HiveFile> HiveFile::FromImage(const std::string& image,
                                              const std::string& display_name, bool writable,
                                              std::string* error) {
  int copy = memfd_create("hive", MFD_CLOEXEC);
  if (copy < 0 || !WriteAll(copy, image.data(), image.size())) {
    if (copy >= 0) close(copy);
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  return OpenCopy(copy, display_name, writable, error);
}

namespace {

constexpr size_t kPage = 4096;

bool ReadAt(int fd, uint64_t at, size_t n, std::string* out) {
  out->assign(n, '\0');
  return pread(fd, &(*out)[0], n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

bool WriteAt(int fd, uint64_t at, const std::string& bytes) {
  return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(bytes.size());
}

void SetWord(std::string* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

bool HiveFile::MendCopy(int fd, uint64_t size, std::string* what) {
  what->clear();
  std::string header;
  if (size < 2 * kPage || !ReadAt(fd, 0, kPage, &header) || header.compare(0, 4, "regf") != 0) return true;
  uint64_t bins = HiveWord(header, 0x28);
  // A file shorter than its header says: only what it holds is read, not
  // the zeros after it.
  const uint64_t held = (size - kPage) / kPage * kPage;
  if (bins > held || bins % kPage != 0) {
    *what = "it is shorter than its header says: what it holds was read";
    bins = held;
    SetWord(&header, 0x28, static_cast<uint32_t>(bins));
    SetWord(&header, 0x1FC, HiveHeaderChecksum(header));
    if (!WriteAt(fd, 0, header)) return false;
  }
  // Each place where a bin starts: a page that holds none (zeros written
  // over it, or what remains of a bin whose start was lost) becomes an empty
  // bin, so that the bins around it are read.
  size_t emptied = 0;
  std::string page;
  for (uint64_t at = 0; at < bins;) {
    if (!ReadAt(fd, kPage + at, 32, &page)) return false;
    const uint32_t bin_size = HiveWord(page, 8);
    if (page.compare(0, 4, "hbin") == 0 && HiveWord(page, 4) == at && bin_size >= kPage &&
        bin_size % kPage == 0 && bin_size <= bins - at) {
      // Within a sound bin, a stretch where no cell starts (a page zeroed
      // inside it) becomes one free cell up to the next page, where the
      // cells may go on.
      std::string bin;
      if (!ReadAt(fd, kPage + at, bin_size, &bin)) return false;
      bool changed = false;
      for (size_t cell = 32; cell < bin_size;) {
        const int32_t raw = static_cast<int32_t>(HiveWord(bin, cell));
        const uint64_t length = raw < 0 ? uint64_t{0} - static_cast<int64_t>(raw) : static_cast<uint64_t>(raw);
        if (length >= 8 && length % 8 == 0 && length <= bin_size - cell) {
          cell += length;
          continue;
        }
        size_t next = (cell / kPage + 1) * kPage;
        if (next - cell < 8) next += kPage;
        if (next > bin_size) next = bin_size;
        SetWord(&bin, cell, static_cast<uint32_t>(next - cell));
        changed = true;
        ++emptied;
        cell = next;
      }
      if (changed && !WriteAt(fd, kPage + at, bin)) return false;
      at += bin_size;
      continue;
    }
    std::string empty(32, '\0');
    empty.replace(0, 4, "hbin");
    SetWord(&empty, 4, static_cast<uint32_t>(at));
    SetWord(&empty, 8, kPage);
    SetWord(&empty, 28, 0);
    std::string cell(4, '\0');
    SetWord(&cell, 0, kPage - 32);  // one free cell fills it
    if (!WriteAt(fd, kPage + at, empty) || !WriteAt(fd, kPage + at + 32, cell)) return false;
    ++emptied;
    at += kPage;
  }
  if (emptied > 0) {
    const std::string pages = std::to_string(emptied) + (emptied == 1 ? " page" : " pages");
    *what = what->empty() ? pages + " of it hold no hive data: the rest was read"
                          : *what + "; " + pages + " of it hold no hive data";
  }
  return true;
}

std::unique_ptr<HiveFile> HiveFile::OpenCopy(int fd, const std::string& display_name,
                                             bool writable, std::string* error) {
  std::unique_ptr<HiveFile> file(new HiveFile);
  file->fd_ = fd;
  file->display_name_ = display_name;
  struct stat st;
  if (fstat(fd, &st) != 0 ||
      (!writable && ftruncate(fd, st.st_size + static_cast<off_t>(kPadding)) != 0)) {
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  // libhivex ignores what lies past the end its header gives, so the zeros
  // are never taken for hive data. A real file too small to be a hive is
  // refused here, before the padding could make it look large enough.
  if (st.st_size < 0x2000) {
    *error = display_name + " is not a registry hive or is damaged";
    return nullptr;
  }
  // A copy to be read is mended as far as its damage allows; the hive is
  // then damaged, so it is never written.
  std::string mended;
  if (!writable && !MendCopy(fd, static_cast<uint64_t>(st.st_size), &mended)) {
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  if (!mended.empty()) file->MarkDamaged(mended);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  errno = 0;
  hive_h* h = hivex_open(path.c_str(), writable ? HIVEX_OPEN_WRITE : 0);
  if (h == nullptr) {
    *error = display_name + " " + OpenFailure(errno);
    return nullptr;
  }
  file->hive_ = h;
  file->root_ = hivex_root(h);
  if (file->root_ == 0) {
    *error = display_name + " is not a registry hive or is damaged";
    return nullptr;
  }
  // A list entry takes four bytes or more of the file, and a scan reads
  // each list a few times (a class key through HKEY_CLASSES_ROOT as well):
  // two entries per byte is far more than any sound hive needs.
  file->budget_ = 2 * static_cast<uint64_t>(st.st_size) + 65536;
  return file;
}


bool HiveFile::NameOf(HiveOffset cell, bool key, std::string* name) {
  hive_h* h = H(hive_);
  char* raw = key ? hivex_node_name(h, cell) : hivex_value_key(h, cell);
  if (raw != nullptr) {
    *name = HiveNameToAnsi(raw);
    free(raw);
    return true;
  }
  // libhivex converts no name with half a UTF-16 pair: the name is read
  // from the cell itself, each unit that stands alone shown escaped.
  unsigned char head[80];
  const size_t head_size = key ? 80 : 24;
  if (fd_ < 0 || pread(fd_, head, head_size, static_cast<off_t>(cell)) != static_cast<ssize_t>(head_size))
    return false;
  auto u16 = [&head](size_t at) { return static_cast<uint32_t>(head[at] | (head[at + 1] << 8)); };
  const size_t length = key ? u16(4 + 72) : u16(4 + 2);
  const bool latin1 = key ? (u16(4 + 2) & 0x20) != 0 : (u16(4 + 16) & 1) != 0;
  std::string bytes(length, '\0');
  if (length > 0 &&
      pread(fd_, &bytes[0], length, static_cast<off_t>(cell + head_size)) != static_cast<ssize_t>(length))
    return false;
  std::string utf8;
  if (latin1) {
    for (unsigned char c : bytes) AppendUtf8(c, &utf8);
  } else {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      uint32_t unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
        uint32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(unit, &utf8);
    }
  }
  *name = HiveNameToAnsi(utf8);
  return true;
}

void HiveFile::MarkDamaged(const std::string& reason) {
  if (damage_.empty()) damage_ = reason;
}

bool HiveFile::Spend(size_t entries) {
  if (entries > budget_) {
    budget_ = 0;
    MarkDamaged("its key lists are read more often than a sound hive's could be");
    return false;
  }
  budget_ -= entries;
  return true;
}

void HiveFile::Children(HiveOffset node, std::vector<HiveChild>* children) {
  children->clear();
  hive_h* h = H(hive_);
  // libhivex reads no more entries than its own limit allows; what it
  // returns is paid for from the budget.
  hive_node_h* list = hivex_node_children(h, node);
  if (list == nullptr) {
    MarkDamaged("a list of sub-keys cannot be read");
    return;
  }
  size_t count = 0;
  while (list[count] != 0) ++count;
  if (!Spend(count + 1)) {
    free(list);
    return;
  }
  std::unordered_set<HiveOffset> seen;
  std::unordered_set<std::string> names;
  for (size_t i = 0; list[i] != 0; ++i) {
    HiveOffset child = list[i];
    if (child == node || child == root_ || !seen.insert(child).second) {
      MarkDamaged("a key is listed twice or under itself");
      continue;
    }
    // A sound hive names each key's parent in the key: a key listed
    // anywhere else (a loop, a key shared by two parents) is not entered.
    if (hivex_node_parent(h, child) != node) {
      MarkDamaged("a key is listed under a key that is not its parent");
      continue;
    }
    std::string name;
    if (!NameOf(child, true, &name)) {
      MarkDamaged("a key name cannot be read");
      continue;
    }
    // Windows allows neither: opened by name, an empty name would open the
    // key itself again and a backslash a key further down.
    if (name.empty() || name.find('\\') != std::string::npos) {
      MarkDamaged("a key has an empty name or one with a backslash");
      continue;
    }
    if (!names.insert(UpperCase(name)).second) {
      MarkDamaged("two sub-keys of one key have the same name");
      continue;
    }
    children->push_back({std::move(name), child});
  }
  free(list);
}

void HiveFile::Values(HiveOffset node, std::vector<HiveValue>* values) {
  values->clear();
  hive_h* h = H(hive_);
  hive_value_h* list = hivex_node_values(h, node);
  if (list == nullptr) {
    MarkDamaged("a list of values cannot be read");
    return;
  }
  size_t count = 0;
  while (list[count] != 0) ++count;
  if (!Spend(count + 1)) {
    free(list);
    return;
  }
  std::unordered_set<HiveOffset> seen;
  std::unordered_set<std::string> names;
  for (size_t i = 0; list[i] != 0; ++i) {
    if (!seen.insert(list[i]).second) continue;
    std::string name;
    if (!NameOf(list[i], false, &name)) {
      MarkDamaged("a value name cannot be read");
      continue;
    }
    if (!names.insert(UpperCase(name)).second) continue;
    values->push_back({std::move(name), list[i]});
  }
  free(list);
}

bool HiveFile::ReadValue(HiveOffset value, int* type, std::string* data) {
  // The type is any 32-bit number the hive holds, most of them no member
  // of libhivex's enumeration: it is read as the integer it is.
  static_assert(sizeof(hive_type) == sizeof(int32_t), "hive types are 32-bit");
  int32_t t = 0;
  size_t len = 0;
  char* raw = hivex_value_value(H(hive_), value, reinterpret_cast<hive_type*>(&t), &len);
  if (raw == nullptr) {
    MarkDamaged("a value cannot be read");
    return false;
  }
  std::string bytes(raw, len);
  free(raw);
  *type = t;
  if (t == kRegSz || t == kRegExpandSz || t == kRegMultiSz) {
    *data = Utf16ToAnsi(bytes);
  } else {
    *data = std::move(bytes);
  }
  return true;
}

HiveOffset HiveFile::Find(HiveOffset node, const std::string& path) {
  std::vector<HiveChild> children;
  size_t start = 0;
  while (node != 0 && start < path.size()) {
    size_t slash = path.find('\\', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) {
      const std::string part = path.substr(start, slash - start);
      Children(node, &children);
      HiveOffset next = 0;
      for (const HiveChild& child : children) {
        if (EqualsNoCase(child.name, part)) {
          next = child.node;
          break;
        }
      }
      node = next;
    }
    start = slash + 1;
  }
  return node;
}

bool HiveFile::CheckAll() {
  // Each key names its one parent (Children enters no other), so every key
  // is read once however the lists point.
  std::vector<std::pair<HiveOffset, int>> pending = {{root_, 0}};
  std::vector<HiveChild> children;
  std::vector<HiveValue> values;
  while (!pending.empty() && damage_.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    Values(node, &values);
    for (const HiveValue& v : values) {
      int type = 0;
      std::string data;
      ReadValue(v.value, &type, &data);
    }
    Children(node, &children);
    if (!children.empty() && depth >= kMaxKeyDepth) {
      MarkDamaged("keys are nested deeper than Windows allows");
      break;
    }
    for (const HiveChild& child : children) pending.push_back({child.node, depth + 1});
  }
  return damage_.empty();
}

bool HiveFile::Deletable(HiveOffset node, std::string* error) {
  hive_h* h = H(hive_);
  std::vector<HiveOffset> pending = {node};
  while (!pending.empty()) {
    HiveOffset key = pending.back();
    pending.pop_back();
    char* name = hivex_node_name(h, key);
    bool convertible = name != nullptr;
    free(name);
    hive_value_h* values = convertible ? hivex_node_values(h, key) : nullptr;
    for (size_t i = 0; values != nullptr && values[i] != 0 && convertible; ++i) {
      char* value = hivex_value_key(h, values[i]);
      convertible = value != nullptr;
      free(value);
    }
    free(values);
    hive_node_h* children = convertible ? hivex_node_children(h, key) : nullptr;
    size_t count = 0;
    while (children != nullptr && children[count] != 0) ++count;
    if (convertible && !Spend(count + 1)) convertible = false;
    for (size_t i = 0; convertible && i < count; ++i) pending.push_back(children[i]);
    free(children);
    if (!convertible) {
      *error = "a key of " + display_name_ +
               " holds a name that cannot be converted, and libhivex deletes no such key: it is not deleted";
      return false;
    }
  }
  return true;
}

bool HiveFile::DeleteKey(HiveOffset node, std::string* error) {
  if (node == 0 || node == root_) {
    *error = "the root key of " + display_name_ + " cannot be deleted";
    return false;
  }
  if (hivex_node_delete_child(H(hive_), node) != 0) {
    *error = std::string("a key of ") + display_name_ + " cannot be deleted (" +
             std::strerror(errno) + ")";
    return false;
  }
  return true;
}

namespace {

// A value as libhivex gives it: the name in UTF-8, the type and the bytes.
struct RawValue {
  std::string name;
  int32_t type = 0;
  std::string data;
};

bool ReadRawValues(hive_h* h, HiveOffset node, std::vector<RawValue>* values) {
  values->clear();
  hive_value_h* list = hivex_node_values(h, node);
  if (list == nullptr) return false;
  bool ok = true;
  for (size_t i = 0; ok && list[i] != 0; ++i) {
    RawValue v;
    char* name = hivex_value_key(h, list[i]);
    size_t len = 0;
    char* data = name == nullptr ? nullptr
                                 : hivex_value_value(h, list[i],
                                                     reinterpret_cast<hive_type*>(&v.type), &len);
    ok = data != nullptr;
    if (ok) {
      v.name = name;
      v.data.assign(data, len);
      values->push_back(std::move(v));
    }
    free(name);
    free(data);
  }
  free(list);
  return ok;
}

}  // namespace

bool HiveFile::DeleteValue(HiveOffset node, const std::string& name, bool* found,
                           std::string* error) {
  hive_h* h = H(hive_);
  *found = false;
  std::vector<RawValue> all;
  if (!ReadRawValues(h, node, &all)) {
    *error = "the values of a key of " + display_name_ + " cannot be read";
    return false;
  }
  std::vector<RawValue> kept;
  for (RawValue& v : all) {
    if (EqualsNoCase(HiveNameToAnsi(v.name), name)) {
      *found = true;
    } else {
      kept.push_back(std::move(v));
    }
  }
  if (!*found) return true;
  bool large_neighbour = false;
  for (const RawValue& v : kept) large_neighbour = large_neighbour || v.data.size() > kMaxRewrittenValue;
  if (large_neighbour) {
    // libhivex would write a neighbour too large for it back: the deleted
    // values are taken out of the key's list in the hive's own cells, and
    // the others are not touched.
    std::vector<HiveOffset> doomed;
    hive_value_h* list = hivex_node_values(h, node);
    for (size_t i = 0; list != nullptr && list[i] != 0; ++i) {
      char* raw = hivex_value_key(h, list[i]);
      if (raw != nullptr && EqualsNoCase(HiveNameToAnsi(raw), name)) doomed.push_back(list[i]);
      free(raw);
    }
    free(list);
    if (!UnlinkValues(node, doomed, error)) return false;
    h = H(hive_);
  } else {
    // libhivex deletes no single value: the key's values are all set again
    // without the deleted ones.
    std::vector<hive_set_value> set;
    for (RawValue& v : kept)
      set.push_back({&v.name[0], static_cast<hive_type>(v.type), v.data.size(), &v.data[0]});
    if (hivex_node_set_values(h, node, set.size(), set.data(), 0) != 0) {
      *error = std::string("a value of ") + display_name_ + " cannot be deleted (" +
               std::strerror(errno) + ")";
      return false;
    }
  }
  std::vector<RawValue> after;
  bool same = ReadRawValues(h, node, &after) && after.size() == kept.size();
  for (size_t i = 0; same && i < kept.size(); ++i) {
    same = after[i].name == kept[i].name && after[i].type == kept[i].type &&
           after[i].data == kept[i].data;
  }
  if (!same) {
    *error = "the other values of a key of " + display_name_ + " did not read back as they were";
    return false;
  }
  return true;
}

namespace {

constexpr size_t kBinsStart = 0x1000;

// The used cell at a file offset: its length, or 0 when it is not a used
// cell that lies whole within the image.
size_t UsedCell(const std::string& image, size_t at) {
  if (at < kBinsStart || at + 8 > image.size()) return 0;
  const int32_t size = static_cast<int32_t>(HiveWord(image, at));
  if (size >= -8) return 0;
  const size_t length = static_cast<size_t>(-static_cast<int64_t>(size));
  return length <= image.size() - at ? length : 0;
}

void FreeCell(std::string* image, size_t at) {
  if (UsedCell(*image, at) == 0) return;
  const uint32_t size = HiveWord(*image, at);
  const uint32_t freed = ~size + 1;
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(freed >> (8 * i));
}

void PutWordAt(std::string* image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[at + i] = static_cast<char>(v >> (8 * i));
}

// Frees a value's cell and the cells of its data (a big-data record's list
// and pieces included).
void FreeValue(std::string* image, size_t value) {
  if (UsedCell(*image, value) < 24 || image->compare(value + 4, 2, "vk") != 0) return;
  const uint32_t size = HiveWord(*image, value + 8);
  const size_t data = kBinsStart + HiveWord(*image, value + 12);
  if ((size & 0x80000000u) == 0 && size > 0 && UsedCell(*image, data) >= 12 &&
      size > kMaxRewrittenValue && HiveWord(*image, 0x18) >= 4 && image->compare(data + 4, 2, "db") == 0) {
    const size_t pieces = static_cast<unsigned char>((*image)[data + 6]) |
                          static_cast<size_t>(static_cast<unsigned char>((*image)[data + 7])) << 8;
    const size_t list = kBinsStart + HiveWord(*image, data + 8);
    const size_t list_length = UsedCell(*image, list);
    for (size_t i = 0; list_length >= 4 + 4 * pieces && i < pieces; ++i)
      FreeCell(image, kBinsStart + HiveWord(*image, list + 4 + 4 * i));
    FreeCell(image, list);
  }
  if ((size & 0x80000000u) == 0 && size > 0) FreeCell(image, data);
  FreeCell(image, value);
}

// Takes the values out of the value list of the key at node, as Windows
// deletes a value; false with a reason when the cells are not as a sound
// hive has them.
bool UnlinkValueCells(std::string* image, size_t node, const std::vector<size_t>& values, std::string* why) {
  if (UsedCell(*image, node) < 80 || image->compare(node + 4, 2, "nk") != 0) {
    *why = "its key is not where the hive says";
    return false;
  }
  uint32_t count = HiveWord(*image, node + 4 + 36);
  const size_t list = kBinsStart + HiveWord(*image, node + 4 + 40);
  if (UsedCell(*image, list) < 4 + size_t{4} * count) {
    *why = "its key's list of values cannot be read";
    return false;
  }
  for (size_t value : values) {
    uint32_t i = 0;
    while (i < count && kBinsStart + HiveWord(*image, list + 4 + 4 * i) != value) ++i;
    if (i == count) continue;
    for (; i + 1 < count; ++i) PutWordAt(image, list + 4 + 4 * i, HiveWord(*image, list + 8 + 4 * i));
    --count;
    FreeValue(image, value);
  }
  PutWordAt(image, node + 4 + 36, count);
  if (count == 0) {
    FreeCell(image, list);
    PutWordAt(image, node + 4 + 40, 0xFFFFFFFF);
  }
  return true;
}

}  // namespace

bool HiveFile::UnlinkValues(HiveOffset node, const std::vector<HiveOffset>& values, std::string* error) {
  // libhivex keeps the hive in memory: it is written out, changed here and
  // read in again.
  auto fail = [&](const std::string& reason) {
    *error = "a value of " + display_name_ + " cannot be deleted (" + reason + ")";
    return false;
  };
  int fd = memfd_create("hive", MFD_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::string write_error;
  struct stat st;
  if (!WriteTo(fd, &write_error) || fstat(fd, &st) != 0) {
    close(fd);
    return fail("the hive cannot be written out");
  }
  std::string image(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < image.size()) {
    ssize_t n = pread(fd, &image[got], image.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  std::string why;
  bool ok = got == image.size() && UnlinkValueCells(&image, node, values, &why);
  if (ok) ok = ftruncate(fd, 0) == 0 && pwrite(fd, image.data(), image.size(), 0) == static_cast<ssize_t>(image.size());
  hive_h* reopened = nullptr;
  if (ok) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    reopened = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
  }
  if (reopened == nullptr) {
    close(fd);
    return fail(why.empty() ? "the changed hive cannot be read again" : why);
  }
  hivex_close(H(hive_));
  hive_ = reopened;
  close(fd_);
  fd_ = fd;
  return true;
}

bool HiveFile::WriteTo(int fd, std::string* error) {
  // libhivex writes to a name: the descriptor's own, so that no link on
  // the way to the file can send the hive elsewhere.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (hivex_commit(H(hive_), path.c_str(), 0) != 0) {
    *error = display_name_ + " cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}
