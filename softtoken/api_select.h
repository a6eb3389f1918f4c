// A reader handle's current folder and object: the token they are on, the
// current folder, moving the selection and filling an FCP from an object.
// The selection and object functions share them.
#ifndef SOFTTOKEN_API_SELECT_H
#define SOFTTOKEN_API_SELECT_H

#include "api_state.h"

namespace softtoken {

// The reader's token, as cached.
const Token& tokenOf(LibraryState& state, const ReaderState& r);
// The reader's current folder; throws when it no longer exists.
const Object& currentFolder(const Token& token, const ReaderState& r);
// Fills the FCP (when there is one) with the object's length, ID and kind.
void fillFcp(FcpState* fcp, const Object& object);
// Makes `path` (naming `object`) the current object; a folder also becomes
// the current folder, a file leaves its folder current.
void selectObject(ReaderState& r, const IdPath& path, const Object& object);

} // namespace softtoken

#endif
