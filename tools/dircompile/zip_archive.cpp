/*
 * Converts between zip archives on disk and file contents held in memory, using libzip. Reading
 * loads each entry whole and returns name and bytes together; writing queues the caller's buffers,
 * and the archive reaches disk only when it is closed. Failures become std::runtime_error carrying
 * the archive path, and the libzip handle is released before the exception leaves.
 */
#include "zip_archive.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace velmora::dircompile {

namespace {

// The text is copied before zip_error_fini, which may free the string that zip_error_strerror
// returned.
std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

struct tZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

std::vector<sZipEntry> ReadZip(const std::filesystem::path& archive) {
  int code = 0;
  std::unique_ptr<zip_t, tZipCloser> z(zip_open(archive.c_str(), ZIP_RDONLY, &code));
  if (!z) throw std::runtime_error(archive.string() + ": cannot open zip archive: " + ZipErrorText(code));
  std::vector<sZipEntry> entries;
  zip_int64_t n = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z.get(), i, 0, &st) != 0) continue;
    std::string name = st.name ? st.name : "";
    if (name.empty() || name.back() == '/') continue;
    zip_file_t* f = zip_fopen_index(z.get(), i, 0);
    if (!f) {
      throw std::runtime_error(archive.string() + ": cannot read " + name + ": " + zip_strerror(z.get()));
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    // An empty entry skips the read and passes the check below as 0 == 0; a short read or -1
    // differs from the size and throws.
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(bytes.size())) {
      throw std::runtime_error(archive.string() + ": cannot read " + name);
    }
    entries.push_back({std::move(name), std::move(bytes)});
  }
  return entries;
}

void WriteZip(const std::filesystem::path& archive, const std::vector<const sSourceFile*>& files,
              const std::string& prefix) {
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) throw std::runtime_error(archive.string() + ": cannot create zip archive: " + ZipErrorText(code));
  for (const sSourceFile* f : files) {
    // The buffers stay alive until zip_close: they belong to the caller.
    zip_source_t* src = zip_source_buffer(z, f->Bytes.data(), f->Bytes.size(), 0);
    // The prefix is joined as is, so "UNDir/" and "a.csv" give "UNDir/a.csv". A repeated name
    // replaces the earlier entry.
    zip_int64_t idx = src ? zip_file_add(z, (prefix + f->Name).c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    // The fastest deflate level: the archive is rebuilt with every data file.
    if (idx < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1) < 0) {
      // A successful zip_file_add hands the source to the archive, so it is freed here only when
      // adding failed.
      if (src && idx < 0) zip_source_free(src);
      std::string why = zip_strerror(z);
      zip_discard(z);
      throw std::runtime_error(archive.string() + ": cannot add " + f->Name + ": " + why);
    }
  }
  // A failed zip_close leaves the handle open, hence the discard after its error text is copied.
  if (zip_close(z) != 0) {
    std::string why = zip_strerror(z);
    zip_discard(z);
    throw std::runtime_error(archive.string() + ": cannot write zip archive: " + why);
  }
}

}  // namespace velmora::dircompile
