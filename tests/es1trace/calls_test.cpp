// Call records, and the client data that goes with them.
#include <numeric>

#include "fixture.h"
#include "k17/es1_api.h"

namespace k17::test {
namespace {

// The argument words that the profiler expects, by item; -1 where there is no such call.
// clang-format off
constexpr int kArgumentWords[] = {
    -1, -1,  1,  2,  2,  2,  2,  1,  4,  4,  1,  1,  1,  1,  4,  4,
     4,  4,  7,  8,  8,  8,  1,  1,  1,  1,  2,  2,  1,  1,  3,  4,
     5,  5,  5,  5,  5,  5,  5,  5,  1,  1,  0,  0,  2,  5,  2,  5,
     1,  6,  6,  1,  0,  1,  1,  2,  2,  5,  2,  5,  3,  6,  3,  6,
     1,  1,  0, 16, 16,  1,  3,  6,  3,  6,  1, 16, 16,  5,  5,  3,
     3,  3,  6,  6,  2,  1,  1,  2,  2,  0,  0,  7,  4,  4,  2,  2,
     3,  3,  4,  1,  3,  1,  3,  4,  3,  6,  3,  6,  9,  3,  6,  3,
     9,  3,  3,  4,  4,  2,  3,  3,  1,  2,  2,  1, -1,  3,  6,  6,
     5,  5,  1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  1,  2,  2,
     2,  2,  2,  2,  1,  1,  0,  4,  2,  2,  4,  4,  3,  3,  6,  4,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  1,  4,  2,  3,  3,
     3,  3,  3,  3,  2,  2,  2,  1,  2,  1,  1,  4,  2, -1,  1,  2,
     1,  1,  1,  5, -1,  4,  3,  1,  3,  5,  4,  5,  4,  2,  2,  5,
     1,  1,  5,
};
// clang-format on

template <typename Result, typename... Parameters>
void call_with_zeros(Result (*entry)(Parameters...)) {
    entry(Parameters{}...);
}

TEST_F(Es1Trace, EveryEntryHasItsRecordOrNoneAndSurvivesNullArrays) {
    capture({kLogCalls});
#define ES1_ENTRY(result, name, parameters, arguments) \
    call_with_zeros(tools_entry<result parameters>(L"yglShimAPI_" #name));
#define ES1_UNEXPORTED_ENTRY(result, name, parameters, arguments) \
    EXPECT_FALSE(tools_entry<void()>(L"yglShimAPI_" #name));
#include "k17/es1_entries.inc"

    std::vector<int> words(std::size(kArgumentWords), -1);
    const Records calls = read();
    for (const Record& call : calls) words.at(call.id - call_record(0)) = call.payload.size() / 4;
    for (size_t item = 0; item < words.size(); ++item)
        EXPECT_EQ(words[item], kArgumentWords[item]) << std::hex << item;
    // One record of each item, and so no entry that writes another's.
    const auto items = std::ranges::count_if(kArgumentWords, [](int words) { return words >= 0; });
    EXPECT_EQ(calls.size(), static_cast<size_t>(items));
}

TEST_F(Es1Trace, ArgumentsBecomeWords) {
    capture({kLogCalls});
    // On the heap and no longer than needed, so that the sanitizer sees a read too far.
    const std::vector<GLfloat> one = {0.5f}, three = {1, 2, 3}, four = {1, 2, 3, 4};
    const std::vector<GLfixed> fixed_one = {0x8000};
    const GLshort rectangle[] = {-1, 2, 0, 16, 16};
    const GLuint names[] = {7, 8, 9};
    GLint count = 0, max_active = 0;
    GLuint list[2];
    const uint32_t half = bits(0.5f), f1 = bits(1), f2 = bits(2), f3 = bits(3), f4 = bits(4);
    const auto negative = [](int value) { return static_cast<uint32_t>(value); };

    const struct {
        std::function<void()> call;
        uint32_t item;
        Words words;
    } cases[] = {
        {[] { glAlphaFunc(GL_GREATER, 0.5f); }, 0x03, {GL_GREATER, half}},
        {[] { glAlphaFuncx(GL_GREATER, 0x8000); }, 0x04, {GL_GREATER, 0x8000}},
        {[] { glColor4ub(0x11, 0x22, 0x33, 0x44); }, 0x82, {0x44332211}},
        {[] { glDrawTexsOES(-1, 2, 0, 16, 16); }, 0x21, {negative(-1), 2, 0, 16, 16}},
        {[&] { glDrawTexsvOES(rectangle); }, 0x24, {negative(-1), 2, 0, 16, 16}},
        {[&] { glLightfv(GL_LIGHT1, GL_POSITION, four.data()); },
         0x3d,
         {GL_LIGHT1, GL_POSITION, f1, f2, f3, f4}},
        {[&] { glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, three.data()); },
         0x3d,
         {GL_LIGHT1, GL_SPOT_DIRECTION, f1, f2, f3, 0}},
        {[&] { glLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, one.data()); },
         0x3d,
         {GL_LIGHT1, GL_SPOT_CUTOFF, half, 0, 0, 0}},
        {[&] { glMaterialxv(GL_FRONT_AND_BACK, GL_SHININESS, fixed_one.data()); },
         0x49,
         {GL_FRONT_AND_BACK, GL_SHININESS, 0x8000, 0, 0, 0}},
        {[&] { glFogfv(GL_FOG_COLOR, four.data()); }, 0x2d, {GL_FOG_COLOR, f1, f2, f3, f4}},
        {[&] { glFogfv(GL_FOG_DENSITY, one.data()); }, 0x2d, {GL_FOG_DENSITY, half, 0, 0, 0}},
        {[&] { glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, three.data()); },
         0x9a,
         {GL_POINT_DISTANCE_ATTENUATION, f1, f2, f3}},
        {[&] { glClipPlanef(GL_CLIP_PLANE0, four.data()); },
         0x81,
         {GL_CLIP_PLANE0, f1, f2, f3, f4}},
        {[&] { glVertexPointer(3, GL_FLOAT, 12, three.data()); },
         0x73,
         {3, GL_FLOAT, 12, low_half(three.data())}},
        {[&] { glDeleteTextures(3, names); }, 0x17, {3, 7, 8, 9}},
        {[&] { glDeleteBuffers(-1, names); }, 0x78, {negative(-1)}},
        {[&] { glGenTextures(-2, list); }, 0x33, {negative(-2)}},
        {[&] { glBufferData(GL_ARRAY_BUFFER, -4, names, GL_STATIC_DRAW); },
         0x76,
         {GL_ARRAY_BUFFER, negative(-4), GL_STATIC_DRAW}},
        {[&] { glGetPerfMonitorGroupsTVX(&count, 2, list); },
         0xc8,
         {2, low_half(&count), low_half(list)}},
        {[&] { glGetPerfMonitorCountersTVX(1, &count, &max_active, 2, list); },
         0xc9,
         {1, 2, low_half(&count), low_half(&max_active), low_half(list)}},
    };
    set({kLogArrayData});
    for (const auto& [call, item, words] : cases) call();
    const Records calls = read();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].id, call_record(cases[i].item)) << i;
        EXPECT_EQ(calls[i].words(), cases[i].words) << i;
        EXPECT_EQ(calls[i].instance, registration[1].word(0));
    }
}

TEST_F(Es1Trace, CallsAreRecordedOnlyWhileCapturingWithLoggingOn) {
    set({kLogCalls});
    glLoadIdentity();
    EXPECT_THAT(read(), IsEmpty());
    capture({});
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    pc.send(kLogCalls, {0});
    EXPECT_THAT(ids_of(swap()), ElementsAre(kIsEnabledCall));
    glLoadIdentity();
    EXPECT_THAT(read(), IsEmpty());
}

TEST_F(Es1Trace, DrawArraysSendsTheElementsThatItReads) {
    capture({kLogCalls, kLogArrayData});
    std::vector<GLfloat> positions(9 * 3);
    std::iota(positions.begin(), positions.end(), 0.0f);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    read();
    glDrawArrays(GL_TRIANGLES, 3, 6);
    Records draw = read();
    ASSERT_THAT(ids_of(draw), ElementsAre(kVertexData, kDrawArraysCall));
    EXPECT_THAT(sizes_of(draw), ElementsAre(80, 12));
    EXPECT_THAT(first_words(draw[0], 2), ElementsAre(0, 72));
    EXPECT_EQ(bytes_after(draw[0], 2), bytes_at(&positions[9], 72));

    // An interleaved array that ends with its last element, on the second unit.
    const std::vector<GLshort> coordinates = {1, 2, 9, 9, 3, 4};
    glClientActiveTexture(GL_TEXTURE1);
    glTexCoordPointer(2, GL_SHORT, 8, coordinates.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glNormalPointer(GL_FLOAT, 0, positions.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    read();
    glDrawArrays(GL_LINES, 0, 2);
    draw = read();
    ASSERT_THAT(ids_of(draw),
                ElementsAre(kVertexData, kNormalData, kTexCoordData, kDrawArraysCall));
    EXPECT_EQ(draw[1].word(1), 24u);
    EXPECT_THAT(draw[2].words(), ElementsAre(1, 16, 0x00020001, 0x00090009, 0x00040003, 0));

    glDrawArrays(GL_LINES, -1, 2);
    glDrawArrays(GL_LINES, 0, -2);
    EXPECT_THAT(ids_of(read()), ElementsAre(kDrawArraysCall, kDrawArraysCall));
}

TEST_F(Es1Trace, DrawElementsSendsVerticesUpToTheHighestIndex) {
    const std::vector<GLfloat> positions(6 * 2);
    const std::vector<GLushort> shorts = {0, 5, 2, 5};
    const std::vector<GLubyte> bytes = {0, 1, 2};
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    capture({kLogCalls, kLogArrayData});
    const auto sizes = [&](GLsizei count, GLenum type, const void* indices) {
        read();
        glDrawElements(GL_POINTS, count, type, indices);
        return sizes_of(read());
    };
    EXPECT_THAT(sizes(4, GL_UNSIGNED_SHORT, shorts.data()), ElementsAre(8 + 48, 8 + 8, 16));
    EXPECT_THAT(sizes(3, GL_UNSIGNED_BYTE, bytes.data()), ElementsAre(8 + 24, 8 + 3, 16));
    EXPECT_THAT(sizes(0, GL_UNSIGNED_BYTE, bytes.data()), ElementsAre(8 + 8, 8, 16));
    EXPECT_THAT(sizes(-1, GL_UNSIGNED_BYTE, bytes.data()), ElementsAre(8, 8, 16));
    EXPECT_THAT(sizes(3, GL_FLOAT, bytes.data()), ElementsAre(8, 8, 16));
    EXPECT_THAT(sizes(3, GL_UNSIGNED_BYTE, nullptr), ElementsAre(8, 8, 16));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 1);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 8, shorts.data(), GL_STATIC_DRAW);
    const void* const third = reinterpret_cast<const void*>(4);
    EXPECT_THAT(sizes(1, GL_UNSIGNED_SHORT, third), ElementsAre(8 + 24, 16));
    EXPECT_THAT(sizes(1000, GL_UNSIGNED_SHORT, third), ElementsAre(8, 16));

    glBindBuffer(GL_ARRAY_BUFFER, 2);
    glBufferData(GL_ARRAY_BUFFER, 48, positions.data(), GL_STATIC_DRAW);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    EXPECT_THAT(sizes(4, GL_UNSIGNED_SHORT, nullptr), ElementsAre(16));
}

TEST_F(Es1Trace, UploadsCarryTheirDataWhenAskedTo) {
    ByteList data(64);
    std::iota(data.begin(), data.end(), 1);
    const auto upload = [&] {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, data.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, -4, -4, 0, GL_RGB, GL_UNSIGNED_BYTE, data.data());
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_ETC1_RGB8_OES, 4, 4, 0, 8, data.data());
        glBufferData(GL_ARRAY_BUFFER, 10, data.data(), GL_STATIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 2, 5, data.data());
        return read();
    };
    capture({kLogCalls});
    EXPECT_THAT(sizes_of(upload()), ElementsAre(36, 36, 36, 28, 12, 12));
    set({kLogImageData});
    EXPECT_THAT(sizes_of(upload()), ElementsAre(36, 36 + 27, 36, 28 + 8, 12, 12));
    set({kLogArrayData});
    const Records calls = upload();
    ASSERT_THAT(sizes_of(calls), ElementsAre(36, 36 + 27, 36, 28 + 8, 12 + 10, 12 + 5));
    EXPECT_EQ(calls[0].word(8), 48u);
    EXPECT_EQ(bytes_after(calls[1], 9), bytes_at(data.data(), 27));
    EXPECT_EQ(bytes_after(calls[5], 3), bytes_at(data.data(), 5));
}

TEST_F(Es1Trace, VideoFramesCountTwoBytesAPixelButAreNotReadPastTheirEnd) {
    // The video format and its types: two packed ones, then two of 12 bits a pixel in planes.
    constexpr GLenum kYuv = 0x6000, kYuyv = 0x6001, kUyvy = 0x6002, kYv12 = 0x6003, kNv21 = 0x6004;
    const std::pair<GLenum, size_t> cases[] = {{kYuyv, 16}, {kUyvy, 16}, {kYv12, 12}, {kNv21, 12}};
    capture({kLogCalls, kLogImageData});
    for (const auto& [type, frame_bytes] : cases) {
        ByteList frame(frame_bytes, 7);
        glTexImage2D(GL_TEXTURE_2D, 1, kYuv, 4, 2, 0, kYuv, type, frame.data());
        glTexSubImage2D(GL_TEXTURE_2D, 1, 5, 6, 4, 2, kYuv, type, frame.data());
        frame.resize(16);
        const Records calls = read();
        EXPECT_EQ(first_words(calls.at(0), 9),
                  (Words{GL_TEXTURE_2D, 1, kYuv, 4, 2, 0, kYuv, type, 4 * 2 * 2}));
        EXPECT_EQ(first_words(calls.at(1), 9),
                  (Words{GL_TEXTURE_2D, 1, 5, 6, 4, 2, kYuv, type, 4 * 2 * 2}));
        for (const Record& call : calls) EXPECT_EQ(bytes_after(call, 9), frame);
    }
}

}  // namespace
}  // namespace k17::test
