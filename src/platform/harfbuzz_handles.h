// Owners of HarfBuzz handles, for the code that subsets fonts (the PDF writer links
// HarfBuzz; the rest of the platform layer does not, so they are apart from c_handles.h).
#pragma once

#include <hb-subset.h>
#include <hb.h>

#include "platform/c_handles.h"

namespace plat {

using HbBlob = CHandle<hb_blob_t, hb_blob_destroy>;
using HbFace = CHandle<hb_face_t, hb_face_destroy>;
using HbSubsetInput = CHandle<hb_subset_input_t, hb_subset_input_destroy>;

}  // namespace plat
