// Reads which of the library's shortcuts the environment turns off.
#include "core/bypass.h"

#include "k17/bypass.h"

namespace k17::es2 {

Bypass Bypass::from_environment() {
    Bypass off;
    off.unchanged_streams = bypass_requested(kUnchangedStreams);
    off.element_buffer = bypass_requested(kElementBuffer);
    off.current_vbo = bypass_requested(kCurrentVbo);
    off.unchanged_indices = bypass_requested(kUnchangedIndices);
    off.executable_upload = bypass_requested(kExecutableUpload);
    off.constant_upload = bypass_requested(kConstantUpload);
    off.sampler_upload = bypass_requested(kSamplerUpload);
    off.program_claim = bypass_requested(kProgramClaim);
    off.some_upload =
        off.executable_upload || off.constant_upload || off.sampler_upload || off.program_claim;
    off.same_binding = bypass_requested(kSameBinding);
    off.framebuffer_status = bypass_requested(kFramebufferStatus);
    off.attachment_changes = bypass_requested(kAttachmentChanges);
    off.unchanged_raster = bypass_requested(kUnchangedRaster);
    off.row_conversion = bypass_requested(kRowConversion);
    off.direct_conversion = bypass_requested(kDirectConversion);
    off.row_runs = bypass_requested(kRowRuns);
    off.host_vectors = bypass_requested(kHostVectors);
    return off;
}

}  // namespace k17::es2
