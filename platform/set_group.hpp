#pragma once
// A program installed set-group-id, as a game that keeps files for every user is: the files
// it opens with the group, and how it gives the group up.

namespace platform {

// Whether the program runs with a group other than the user's own.
bool has_set_group();

// Opens `path` for reading and writing, for a file that only the set group may write: never
// through a symbolic link, never waiting on a pipe, and kept only when it is a regular file of
// one name, owned by root and the set group. -1 otherwise, with `why` (when not null) saying
// what was wrong in a few words.
int open_group_file(const char* path, const char** why);

// Gives up the set group for good: the real, effective and saved group all become the user's.
// False when that fails or the group could still be taken back.
bool drop_group();

// Keeps the process from being dumped or traced by the user while it holds what the group
// gave it; the kernel's own rule for set-group-id programs, made sure of.
void keep_undumpable();

}  // namespace platform
