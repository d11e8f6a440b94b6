// The library's shortcuts, each of which a test can turn off so that the same work takes the
// general path that it stands for. The random judge in the tests draws every frame with them and
// without, and compares pixels, errors and queries.
#pragma once

#include <string_view>

namespace k17::es2 {

// One flag per shortcut, all false in the product. A context reads them from K17_BYPASS when it is
// made; each is tested where its shortcut is chosen, beside the conditions that choose it.
struct Bypass {
    // attach_buffer_streams keeps the last attachment while buffers, enabled arrays and the
    // program's link are as they were.
    static constexpr std::string_view kUnchangedStreams = "unchanged_streams";
    bool unchanged_streams = false;
    // Indices in an element buffer are read from its own vertex buffer, not copied per draw.
    static constexpr std::string_view kElementBuffer = "element_buffer";
    bool element_buffer = false;
    // A buffer object's vertex buffer is filled again only when its contents have changed.
    static constexpr std::string_view kCurrentVbo = "current_vbo";
    bool current_vbo = false;
    // An indexed draw from the element buffer whose vertex buffer this context's last indexed
    // draw found current uses it as it is while no buffer's contents have changed since.
    static constexpr std::string_view kUnchangedIndices = "unchanged_indices";
    bool unchanged_indices = false;
    // upload_program loads the executable only after a change of program.
    static constexpr std::string_view kExecutableUpload = "executable_upload";
    bool executable_upload = false;
    // ... the constants only when a uniform or the depth range has changed since the last draw.
    static constexpr std::string_view kConstantUpload = "constant_upload";
    bool constant_upload = false;
    // ... and only the samplers whose unit, binding or texture has changed.
    static constexpr std::string_view kSamplerUpload = "sampler_upload";
    bool sampler_upload = false;
    // A program's upload marks speak of the context that used it last; another context that
    // draws with it starts them afresh.
    static constexpr std::string_view kProgramClaim = "program_claim";
    bool program_claim = false;
    // Set with any of the four above, so that the draw that finds nothing due tests one flag.
    bool some_upload = false;
    // Binding the program or texture that is bound already does nothing. (Binding the bound
    // framebuffer again does nothing either, but there that is the rule: leaving and entering it
    // would check its status again.)
    static constexpr std::string_view kSameBinding = "same_binding";
    bool same_binding = false;
    // A framebuffer's status is worked out again only after its attachments have changed.
    static constexpr std::string_view kFramebufferStatus = "framebuffer_status";
    bool framebuffer_status = false;
    // Render targets are sent again at a draw only when a sharing context changed an attachment.
    static constexpr std::string_view kAttachmentChanges = "attachment_changes";
    bool attachment_changes = false;
    // The scissor box and front face are sent again only when the kind of target changes, and the
    // line width only when it changes.
    static constexpr std::string_view kUnchangedRaster = "unchanged_raster";
    bool unchanged_raster = false;

    // Client rows are converted by a loop of their own for each pair of codes, rather than
    // texel by texel through the general conversion.
    static constexpr std::string_view kRowConversion = "row_conversion";
    bool row_conversion = false;
    // A converted image is written straight into the level that it defines, which is not zeroed
    // first, rather than defined empty and then loaded strip by strip.
    static constexpr std::string_view kDirectConversion = "direct_conversion";
    bool direct_conversion = false;
    // Client rows without padding between them, written straight into a level, are converted as
    // one run, as the level's own rows follow each other, rather than row by row.
    static constexpr std::string_view kRowRuns = "row_runs";
    bool row_runs = false;
    // RGB rows are widened by a loop of the host's own vector instructions where it has them,
    // rather than by the portable loop.
    static constexpr std::string_view kHostVectors = "host_vectors";
    bool host_vectors = false;

    static Bypass from_environment();
};

}  // namespace k17::es2
