/*
 * Points a descriptor at an unlinked temporary file with dup2, keeping a duplicate of the original
 * for the destructor to restore. text() rereads from offset 0 with pread, leaving the write
 * position alone.
 */
#include "support/StreamCapture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace testsupport {

namespace {
void flushAll() {
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
}
}  // namespace

StreamCapture::StreamCapture(int fd) : fd_(fd) {
  // Buffered output written before capture goes to the original target.
  flushAll();
  char name[] = "/tmp/tarvo-capture-XXXXXX";
  file_ = mkstemp(name);
  if (file_ < 0) return;
  unlink(name);
  saved_ = dup(fd_);
  dup2(file_, fd_);
}

StreamCapture::~StreamCapture() {
  flushAll();
  if (saved_ >= 0) {
    dup2(saved_, fd_);
    close(saved_);
  }
  if (file_ >= 0) close(file_);
}

std::string StreamCapture::text() const {
  flushAll();
  std::string out;
  if (file_ < 0) return out;
  char buf[4096];
  off_t offset = 0;
  ssize_t n;
  while ((n = pread(file_, buf, sizeof buf, offset)) > 0) {
    out.append(buf, static_cast<size_t>(n));
    offset += n;
  }
  return out;
}

}  // namespace testsupport
