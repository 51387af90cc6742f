// The few calls on files that POSIX systems and Windows spell differently,
// each implemented once per system (system_posix.cpp, system_windows.cpp):
// descriptors that are binary and not inherited, counts and offsets of 64
// bits, moving a finished file into place, unnamed temporaries and the pipe
// a feeding thread writes into. Names are UTF-8 on both (on Windows through
// the program's UTF-8 code page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "soundio/posix_file.h"

namespace voxkiln::soundio {

// The characters that end a folder's name in a path: "/", and on Windows
// also "\\".
extern const char* const kPathSeparators;

// Opens path with open(2)'s flags (and mode, for O_CREAT), binary and not
// inherited by child processes; invalid with errno set on failure.
FileDescriptor open_file(const std::string& path, int flags, int mode = 0);

// A second descriptor of fd (standard input or output), binary and not
// inherited; invalid with errno set on failure.
FileDescriptor duplicate(int fd);

// Reads up to size bytes (writes all or part of them): the count, 0 at the
// end of the file, or -1 with errno set. EINTR is retried by the caller.
int64_t read_some(int fd, void* into, size_t size);
int64_t write_some(int fd, const void* from, size_t size);

// All of size bytes at offset, leaving fd's position where it was; false
// when they are not all there.
bool read_at(int fd, uint64_t offset, void* into, size_t size);

// Moves fd to offset from the start; false with errno set on failure.
bool seek_to(int fd, uint64_t offset);

// Whether fd is a terminal (a console on Windows).
bool is_terminal(int fd);

// Makes the terminal show the UTF-8 text the program writes, until it ends:
// a console on Windows reads it in its own code page otherwise. Nothing on
// POSIX systems, whose terminals take the locale's (UTF-8) bytes as they are.
void show_utf8_on_terminal();

// Gives the file open at fd the permission bits mode (nothing where files
// have none).
void set_permissions(int fd, unsigned mode);

// Moves the finished file temporary to destination, replacing a file there
// when replace is set; else only if destination does not exist, in one
// step where the system allows. Throws DestinationExists or a FileError
// naming destination.
void move_into_place(const std::string& temporary, const std::string& destination, bool replace);

// An unnamed temporary file open for reading and writing, gone once it is
// closed; invalid with errno set on failure.
FileDescriptor unnamed_temporary_file();

// The two ends of a byte stream, reading end first; both invalid with errno
// set on failure.
std::pair<FileDescriptor, FileDescriptor> stream_pair();

// Writes up to size bytes into the writing end of a stream_pair as
// write_some does, but fails (rather than stops the program) once the
// reader has closed.
int64_t send_some(int fd, const void* from, size_t size);

}  // namespace voxkiln::soundio
