// The ZIP container: verified reading with limits, and deterministic writing.
#include "engine/assets/PackageZip.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <set>

namespace engine::internal {

namespace {

// Reads packages from memory through libzip and builds new ones into memory. ZipReader::Open
// checks the directory of the archive against the limits first and then inflates each file through
// Read, the same path that later serves assets. Package::Write applies the same name rule, so what
// it packs passes that check on reading. Most care goes into who owns the libzip sources and
// archives, which changes with the success or failure of each call.
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

bool IsPackageEntryName(std::string_view name) {
  // Only one slash is taken off: "Texture/" passes, while "Texture//" still ends in an empty
  // segment and is refused.
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  if (name.empty() || name.front() == '/') return false;
  // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative and so as
  // control characters.
  for (char c : name)
    if (c == '\\' || c == ':' || c == '#' || static_cast<unsigned char>(c) < 0x20) return false;
  std::size_t start = 0;
  // The bound includes the end so that an empty last segment is seen. For "a/b" start goes 0, 2,
  // 4, and 4 is past the size of 3, which ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

struct ZipReader::State {
  std::vector<std::uint8_t> bytes;  // the archive; the source reads from it for the archive's life
  zip_t* archive = nullptr;
  ~State() {
    // The destructor's body runs before the members are destroyed, so the archive is let go while
    // `bytes` still exists.
    if (archive) zip_discard(archive);
  }
};

ZipReader::ZipReader() : state_(std::make_unique<State>()) {}
// Defined here because the header only declares State, and unique_ptr needs the whole type to
// delete it.
ZipReader::~ZipReader() = default;

base::Result<std::unique_ptr<ZipReader>> ZipReader::Open(std::vector<std::uint8_t> bytes, const PackageLimits& limits) {
  using R = base::Result<std::unique_ptr<ZipReader>>;
  if (bytes.empty()) return R::Fail("not a package: the file is empty");
  // From here the reader owns everything, so each early return below also closes the archive.
  std::unique_ptr<ZipReader> reader(new ZipReader());
  State& s = *reader->state_;
  // The bytes must be in their final place before the source is made: libzip keeps a pointer to
  // them and copies nothing. The 0 passed as the third argument leaves freeing them to the vector.
  s.bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(s.bytes.data(), s.bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return R::Fail("cannot read the package: " + text);
  }
  s.archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!s.archive) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    // The archive takes over the source only when opening succeeds; after a failure it is still
    // ours to free.
    zip_source_free(source);
    return R::Fail("not a package or damaged: " + text);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(s.archive, 0);
  if (count < 0) return R::Fail("damaged package: no entry count");
  if (static_cast<std::uint64_t>(count) > limits.maxEntries)
    return R::Fail("refused package: " + std::to_string(count) + " entries, more than " +
                   std::to_string(limits.maxEntries));

  std::set<std::string, std::less<>> names;
  std::uint64_t total = 0;
  // This pass reads only what the archive declares, so an archive over the limits is refused
  // before anything is inflated.
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(s.archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return R::Fail("damaged package: entry " + std::to_string(i) + " cannot be read");
    std::string name = st.name;
    if (!IsPackageEntryName(name))
      return R::Fail("refused package: the entry name \"" + name + "\" is not a relative resource path");
    if (!names.insert(name).second) return R::Fail("refused package: the entry \"" + name + "\" appears twice");
    // Folders count towards the entry limit and the name checks but are not listed among the
    // files.
    if (name.back() == '/') continue;  // a folder
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return R::Fail("refused package: the entry \"" + name + "\" is encrypted");
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
      return R::Fail("refused package: the entry \"" + name + "\" uses an unknown compression");
    if (!(st.valid & ZIP_STAT_SIZE)) return R::Fail("damaged package: the entry \"" + name + "\" has no size");
    if (st.size > limits.maxEntryBytes)
      return R::Fail("refused package: the entry \"" + name + "\" inflates to " + std::to_string(st.size) +
                     " bytes, more than " + std::to_string(limits.maxEntryBytes));
    total += st.size;
    if (total > limits.maxTotalBytes)
      return R::Fail("refused package: its files inflate to more than " + std::to_string(limits.maxTotalBytes) +
                     " bytes");
    // The archive's own index is stored because skipped folders shift positions: after "ui/", the
    // file "ui/a.png" is first in entries_ but has index 1.
    reader->entries_.push_back({std::move(name), static_cast<std::uint64_t>(i), st.size});
  }
  reader->totalBytes_ = total;

  // Inflate everything once: a damaged stream, a wrong CRC or an entry that inflates beyond what it
  // declares is found now, not when an asset is first asked for.
  for (const ZipEntry& entry : reader->entries_) {
    // The bytes are dropped after each file, so the check holds one inflated file at a time.
    auto read = reader->Read(entry);
    if (!read) return R::Fail(read.error());
  }
  return reader;
}

base::Result<std::vector<std::uint8_t>> ZipReader::Read(const ZipEntry& entry, std::atomic<std::uint64_t>* progress) {
  using R = base::Result<std::vector<std::uint8_t>>;
  zip_file_t* file = zip_fopen_index(state_->archive, entry.index, 0);
  if (!file) return R::Fail("damaged package: \"" + entry.name + "\": " + zip_strerror(state_->archive));
  std::vector<std::uint8_t> out;
  // Open has held this size against the limits, so a false declaration cannot ask for more than
  // they allow.
  out.reserve(static_cast<std::size_t>(entry.size));
  std::vector<std::uint8_t> chunk(kChunk);
  std::string failure;
  for (;;) {
    zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
    if (n < 0) {
      // The message belongs to the open file, so it is taken before zip_fclose.
      failure = "damaged package: \"" + entry.name + "\": " + zip_file_strerror(file);
      break;
    }
    // Reading goes on until libzip reports the end, not just until the size is reached, because
    // the CRC is compared there and extra data would otherwise go unnoticed.
    if (n == 0) break;
    // The declared size was checked against the limits; more than it is a lie, and is not inflated.
    if (out.size() + static_cast<std::uint64_t>(n) > entry.size) {
      failure = "refused package: \"" + entry.name + "\" inflates beyond its declared " + std::to_string(entry.size) +
                " bytes";
      break;
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    // Relaxed is enough for a plain counter that orders no other data. Bytes counted before a
    // failure are not taken back.
    if (progress) progress->fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
  }
  zip_fclose(file);
  if (!failure.empty()) return R::Fail(failure);
  // The loop has ruled out too many bytes, so a difference here means too few.
  if (out.size() != entry.size)
    return R::Fail("damaged package: \"" + entry.name + "\" is shorter than its declared " +
                   std::to_string(entry.size) + " bytes");
  return out;
}

}  // namespace engine::internal

namespace engine {

base::Result<std::vector<std::uint8_t>> Package::Write(std::vector<PackageFile> files) {
  using R = base::Result<std::vector<std::uint8_t>>;
  if (files.empty()) return R::Fail("a package needs at least one file");
  // Sorting makes the result independent of the order the files were given in, and puts equal
  // names side by side for the duplicate check.
  std::sort(files.begin(), files.end(), [](const PackageFile& a, const PackageFile& b) { return a.name < b.name; });
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files only: a folder name with its final slash is refused. The name check comes first, so
    // back() is never called on an empty name.
    if (!internal::IsPackageEntryName(files[i].name) || files[i].name.back() == '/')
      return R::Fail("\"" + files[i].name + "\" is not a name a package may hold");
    if (i > 0 && files[i].name == files[i - 1].name) return R::Fail("\"" + files[i].name + "\" is given twice");
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) {
    zip_error_fini(&error);
    return R::Fail("cannot make a package buffer");
  }
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(buffer);
    return R::Fail("cannot make a package: " + text);
  }
  zip_error_fini(&error);
  // zip_close gives up the archive's reference to the buffer, so without this extra one the
  // finished bytes would be freed with it.
  zip_source_keep(buffer);  // read the finished archive back out of it after zip_close

  // A fixed time, so that packing the same files again gives the same bytes (and the same hash).
  constexpr std::time_t kFixedTime = 1577836800;  // 2020-01-01
  // For failures while the archive is open. The error text is read before zip_discard destroys the
  // archive, and the free then drops the extra reference.
  auto fail = [&](const std::string& why) {
    std::string text = why + ": " + zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(buffer);
    return R::Fail(text);
  };
  for (const PackageFile& f : files) {
    // Only the pointer is kept here; libzip reads the data in zip_close, so `files` must stay
    // unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, f.bytes.data(), f.bytes.size(), 0);
    if (!data) return fail("cannot add \"" + f.name + "\"");
    zip_int64_t index = zip_file_add(archive, f.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive owns the source once the add succeeds; after a failure it must be freed here.
      zip_source_free(data);
      return fail("cannot add \"" + f.name + "\"");
    }
    auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive, i, kFixedTime, 0) != 0)
      return fail("cannot set up \"" + f.name + "\"");
  }
  // The compressing and writing happen here. A failed close leaves the archive open, so `fail` may
  // still discard it.
  if (zip_close(archive) != 0) return fail("cannot finish the package");

  std::vector<std::uint8_t> out;
  // The archive is gone after a successful close, so from here errors free only the buffer and no
  // longer go through `fail`.
  if (zip_source_open(buffer) != 0) {
    zip_source_free(buffer);
    return R::Fail("cannot read the finished package");
  }
  zip_source_seek(buffer, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
    // A short read empties the result, which the check below reports as a failure; a finished
    // archive with a file in it is never empty.
    if (zip_source_read(buffer, out.data(), out.size()) != size) out.clear();
  }
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (out.empty()) return R::Fail("cannot read the finished package");
  return out;
}

}  // namespace engine
