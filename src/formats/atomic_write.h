#pragma once
// The temporary files of WriteFileAtomic (binary_io.h), for cleaning up
// after a process that was killed while it wrote.

#include <cstddef>
#include <string>

namespace formats {

// The temporary file WriteFileAtomic of the process `pid` writes `path`
// through: "<path>.tmp<pid>".
std::string AtomicWriteTempPath(const std::string& path, int pid);

// Removes the temporary files of WriteFileAtomic that the process `pid`
// left in `folder`; returns how many.
std::size_t RemoveAtomicWriteLeftovers(const std::string& folder, int pid);

} // namespace formats
