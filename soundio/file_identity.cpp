/*
 * Compares file identities; a name without one matches nothing, even itself.
 */
#include "soundio/file_identity.h"

namespace voxkiln::soundio {

bool same_file(const std::string& a, const std::string& b) {
  const std::optional<FileId> first = file_id(a);
  return first && first == file_id(b);
}

}  // namespace voxkiln::soundio
