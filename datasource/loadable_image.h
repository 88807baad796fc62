// Files whose lines end in LF alone, read as the message loader reads lines: at CR LF.
#pragma once

#include <memory>

#include "datasource/file_image.h"

// The bytes the loader is to read for a file's `image`: the image itself, or, for a file whose
// lines end in LF alone, a copy with every LF made CR LF (`widened` then true; a NUL byte in it
// ends nothing, as in the file). Null when memory runs out for the copy.
std::shared_ptr<const FileImage> LoadableImage(std::shared_ptr<const FileImage> image,
                                               bool& widened);
