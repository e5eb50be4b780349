/*
 * Serves a file's first bytes to libzip through a callback that libzip calls with commands while
 * it writes the archive. OPEN rewinds the tracked offset. READ pulls bytes with pread from that
 * offset, up to the fixed length. STAT reports that length as both sizes, stored and unencrypted,
 * with the modification time. ERROR hands back the zip_error_t that failed reads and unknown
 * commands fill in. The object owns the descriptor and the error: the destructor closes and
 * finalises them, and FREE leaves both alone.
 */
#include "zip/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

FileStream::FileStream(int fd, std::uint64_t length, std::time_t modified)
    : fd_(fd), length_(length), modified_(modified) {
  zip_error_init(&error_);
}

FileStream::~FileStream() {
  zip_error_fini(&error_);
  ::close(fd_);
}

zip_source_t* FileStream::Source(zip_t* archive) {
  return zip_source_function(archive, &FileStream::Callback, this);
}

zip_int64_t FileStream::Callback(void* self, void* data, zip_uint64_t size,
                                 zip_source_cmd_t command) {
  auto* stream = static_cast<FileStream*>(self);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Each open starts again from the first byte, so libzip can read the entry more than once.
      stream->offset_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return stream->Read(data, size);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:  // the writer owns the stream
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, size, &stream->error_);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = stream->length_;
      stat->comp_size = stream->length_;
      stat->comp_method = ZIP_CM_STORE;
      stat->encryption_method = ZIP_EM_NONE;
      stat->mtime = stream->modified_;
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&stream->error_, data, size);
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&stream->error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t FileStream::Read(void* data, zip_uint64_t size) {
  // Clamps the request to what remains of the fixed length. With length_ 10 and offset_ 8, a
  // request for 4096 asks pread for 2. At the end wanted is 0, and returning 0 tells libzip the
  // data is over.
  const std::uint64_t wanted = std::min<std::uint64_t>(size, length_ - offset_);
  if (wanted == 0) return 0;
  for (;;) {
    // pread reads at an explicit position, so the descriptor's own file offset is neither used nor
    // moved.
    const ssize_t got = ::pread(fd_, data, wanted, static_cast<off_t>(offset_));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      zip_error_set(&error_, ZIP_ER_READ, errno);
      return -1;
    }
    if (got == 0) {
      // libzip would store the entry short without a word.
      shrank_ = true;
      // EIO with ZIP_ER_READ makes the write fail, and shrank_ lets the caller tell this case from
      // an ordinary read error.
      zip_error_set(&error_, ZIP_ER_READ, EIO);
      return -1;
    }
    offset_ += static_cast<std::uint64_t>(got);
    return got;
  }
}
