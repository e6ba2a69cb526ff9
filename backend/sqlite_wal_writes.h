// SQLite writes each frame of the write-ahead log with two system calls, its header and
// its page; a commit of a thousand pages made two thousand writes. The writer's
// connection opens its files through a layer over the system's that gathers the log's
// frames and writes them with one call when the commit's last frame is in, before the
// commit becomes visible to readers, so a failed write still fails the commit.
#pragma once

namespace backend {

// The name of that layer, to pass to sqlite3_open_v2; registered on first use.
const char* gatheredWalVfs();

}  // namespace backend
