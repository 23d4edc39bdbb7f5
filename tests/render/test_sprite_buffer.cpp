// Tests of sprite buffers: quads, the shared indices, the draw calls and GL lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "render/sprite_buffer.h"
#include "support/alloc_counter.h"
#include "support/fake_gl.h"

namespace {

using Args = std::vector<std::int64_t>;

// Expected position and texture coordinate of one vertex. Colour is left out, so a test that cares
// about it checks it separately.
struct Corner {
    float x, y, u, v;
};

// Compares the four vertices of one quad, which start at index quad * 4. The trace adds the quad
// and vertex number to a failure, since the same four checks run for every corner.
void expect_corners(const SpriteBuffer& buffer, std::size_t quad, const std::array<Corner, 4>& corners)
{
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "quad " << quad << " vertex " << i);
        // at() throws when the buffer holds too few vertices, so a missing quad fails the test
        // instead of reading past the end.
        const SpriteVertex& v = buffer.vertices.at(quad * 4 + i);
        EXPECT_FLOAT_EQ(v.x, corners[i].x);
        EXPECT_FLOAT_EQ(v.y, corners[i].y);
        EXPECT_FLOAT_EQ(v.u, corners[i].u);
        EXPECT_FLOAT_EQ(v.v, corners[i].v);
    }
}

// The identity matrix: corner offsets from the centre pass through unchanged.
constexpr Mat2 unturned{1, 0, 0, 1};

// A white 32 x 24 sprite centred on (x, y), its texels starting at (1, 1). At (100, 50) it covers
// x from 84 to 116 and y from 38 to 62.
SpriteDesc sprite_at(std::int32_t x, std::int32_t y)
{
    return {x, y, 1, 1, 32, 24, white};
}

// The three arrays pointed at the vertices from the given byte on, stride
// 20, position at +0, texture coordinate at +8, colour at +16.
std::vector<FakeGl::Call> array_pointing(std::int64_t first_byte)
{
    return {
        {"glVertexPointer", {2, GL_FLOAT, 20, first_byte}, {}},
        {"glEnableClientState", {GL_VERTEX_ARRAY}, {}},
        {"glTexCoordPointer", {2, GL_FLOAT, 20, first_byte + 8}, {}},
        {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}, {}},
        {"glColorPointer", {4, GL_UNSIGNED_BYTE, 20, first_byte + 16}, {}},
        {"glEnableClientState", {GL_COLOR_ARRAY}, {}},
    };
}

// Reads the buffer name at the moment of the call, so render must still be alive when the
// expectation is built.
FakeGl::Call index_buffer_bind(const RenderState& render)
{
    return {"glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, render.index_buffer.name}, {}};
}

void append(std::vector<FakeGl::Call>& calls, const std::vector<FakeGl::Call>& more)
{
    calls.insert(calls.end(), more.begin(), more.end());
}

// Whether the arrays are enabled again when they are pointed anew is no
// concern of the chunked draw: only where they point and what is drawn.
std::vector<FakeGl::Call> without_enables(const std::vector<FakeGl::Call>& calls)
{
    std::vector<FakeGl::Call> kept;
    for (const FakeGl::Call& call : calls)
        if (call.name != "glEnableClientState") kept.push_back(call);
    return kept;
}

// The six entries of every quad below n, as the rule gives them.
std::vector<std::uint16_t> indices_by_rule(std::uint32_t n)
{
    std::vector<std::uint16_t> indices;
    // The sum is formed in 32 bits and only then reduced, so quad 16384 gives 65536 and wraps to
    // 0.
    for (std::uint32_t q = 0; q < n; ++q)
        for (std::uint32_t corner : {0u, 1u, 3u, 3u, 1u, 2u})
            indices.push_back(static_cast<std::uint16_t>((4 * q + corner) % 65536));
    return indices;
}

// Raw bytes of the elements, for comparison with what the fake recorded. This suits only trivially
// copyable types without padding, because padding bytes need not compare equal.
template <class T>
std::vector<unsigned char> bytes_of(const std::vector<T>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    // data() may be null for an empty vector, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

class SpriteBufferTest : public testing::Test {
protected:
    // Declared before render: constructing RenderState already generates GL buffers, and
    // destroying it deletes them, so the fake has to exist first and go last.
    FakeGl fake;
    RenderState render;
    SpriteBuffer& buffer = render.ship_sprites;

    // With 256 texels a side, texel coordinates divided by the size are exact in binary floating
    // point.
    SpriteBufferTest() { buffer.texture = fake_texture(256, 256); }

    // Gives the first 640 * 480 quads distinct places, row by row: quad 641 lies at (1, 1).
    // Misplaced or repeated quads therefore show up when vertex bytes are compared.
    void add_quads(SpriteBuffer& target, int n)
    {
        for (int i = 0; i < n; ++i) target.add_sprite(sprite_at(i % 640, i / 640), unturned);
    }

    // Copies the recorded uploads to one target, keeping their order, so index and vertex data can
    // be checked apart.
    std::vector<FakeGl::BufferUpload> uploads_to(GLenum target) const
    {
        std::vector<FakeGl::BufferUpload> found;
        for (const auto& upload : fake.buffer_uploads)
            if (upload.target == target) found.push_back(upload);
        return found;
    }
};

TEST_F(SpriteBufferTest, UnturnedSpriteCornersAndTextureCoordinates)
{
    buffer.add_sprite({100, 50, 1, 1, 32, 24, {9, 8, 7, 6}}, unturned);

    ASSERT_EQ(buffer.sprite_count, 1);
    ASSERT_EQ(buffer.vertices.size(), 4u);
    // The texels run from 1 to 1 + 32 = 33 across and from 1 to 1 + 24 = 25 down, each divided by
    // 256.
    float u0 = 1.0f / 256, u1 = 33.0f / 256, v0 = 1.0f / 256, v1 = 25.0f / 256;
    expect_corners(buffer, 0, {{{84, 38, u0, v0}, {116, 38, u1, v0}, {116, 62, u1, v1}, {84, 62, u0, v1}}});
    for (const SpriteVertex& v : buffer.vertices) EXPECT_EQ(v.color, (Color{9, 8, 7, 6}));
}

TEST_F(SpriteBufferTest, OddSizeLiesOnHalfPixels)
{
    buffer.add_sprite({10, 10, 0, 0, 13, 3, white}, unturned);
    float u1 = 13.0f / 256, v1 = 3.0f / 256;
    // Half of 13 is 6.5 and half of 3 is 1.5, so around (10, 10) the edges fall at 3.5, 16.5, 8.5
    // and 11.5. Halving in integers would shift or shrink the sprite.
    expect_corners(buffer, 0,
                   {{{3.5f, 8.5f, 0, 0}, {16.5f, 8.5f, u1, 0}, {16.5f, 11.5f, u1, v1}, {3.5f, 11.5f, 0, v1}}});
}

TEST_F(SpriteBufferTest, QuarterTurn)
{
    // Half sizes hw = 16 and hh = 12 around (100, 50).
    buffer.add_sprite(sprite_at(100, 50), Mat2{0, -1, 1, 0});
    float u0 = 1.0f / 256, u1 = 33.0f / 256, v0 = 1.0f / 256, v1 = 25.0f / 256;
    // The matrix takes an offset (x, y) to (-y, x): the first corner, (-16, -12), lands at (12,
    // -16). The texture coordinates stay with their corners, so the picture turns along with the
    // quad.
    expect_corners(buffer, 0,
                   {{{100 + 12, 50 - 16, u0, v0}, {100 + 12, 50 + 16, u1, v0}, {100 - 12, 50 + 16, u1, v1},
                     {100 - 12, 50 - 16, u0, v1}}});
}

TEST_F(SpriteBufferTest, TextureSizeScalesTheCoordinates)
{
    // Unequal sides reveal a swapped width and height: 16 / 64 and 8 / 32 are both 0.25, while (16
    // + 32) / 64 and (8 + 16) / 32 are both 0.75.
    buffer.texture = fake_texture(64, 32);
    buffer.add_sprite({0, 0, 16, 8, 32, 16, white}, unturned);
    expect_corners(buffer, 0, {{{-16, -8, 0.25f, 0.25f}, {16, -8, 0.75f, 0.25f}, {16, 8, 0.75f, 0.75f},
                                {-16, 8, 0.25f, 0.75f}}});
}

TEST_F(SpriteBufferTest, QuadsFollowEachOther)
{
    buffer.add_sprite(sprite_at(100, 50), unturned);
    buffer.add_sprite(sprite_at(200, 150), unturned);
    ASSERT_EQ(buffer.sprite_count, 2);
    ASSERT_EQ(buffer.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(buffer.vertices[4].x, 184);
    EXPECT_FLOAT_EQ(buffer.vertices[4].y, 138);
}

TEST_F(SpriteBufferTest, AfterClearTheNextQuadIsAtVertexZero)
{
    add_quads(buffer, 3);
    // clear() must keep the storage, or refilling the buffer would allocate again.
    std::size_t capacity = buffer.vertices.capacity();
    buffer.clear();
    EXPECT_EQ(buffer.sprite_count, 0);
    EXPECT_TRUE(buffer.vertices.empty());
    EXPECT_EQ(buffer.vertices.capacity(), capacity);

    buffer.add_sprite(sprite_at(100, 50), unturned);
    ASSERT_EQ(buffer.vertices.size(), 4u);
    EXPECT_EQ(buffer.sprite_count, 1);
    EXPECT_FLOAT_EQ(buffer.vertices[0].x, 84);
    EXPECT_FLOAT_EQ(buffer.vertices[0].y, 38);
}

TEST_F(SpriteBufferTest, IndicesOfQuadTwo)
{
    render.bind_quad_indices(3);
    ASSERT_EQ(render.quad_indices.size(), 18u);
    // Each quad has six entries, so quad 2 begins at entry 12, and its four vertices begin at 8.
    EXPECT_EQ(std::vector<std::uint16_t>(render.quad_indices.begin() + 12, render.quad_indices.end()),
              (std::vector<std::uint16_t>{8, 9, 11, 11, 9, 10}));
    EXPECT_EQ(render.quad_indices, indices_by_rule(3));
    EXPECT_EQ(fake.buffer_contents[render.index_buffer.name], bytes_of(render.quad_indices));
}

TEST_F(SpriteBufferTest, EnsureBindsTheIndexBufferEvenWhenNothingGrows)
{
    render.bind_quad_indices(4);
    fake.clear_record();
    render.bind_quad_indices(4);
    render.bind_quad_indices(0);
    // Both requests fit in the four quads already built, so each costs one bind and no upload.
    // Asking for 0 does not shrink the data either.
    EXPECT_EQ(fake.calls, (std::vector<FakeGl::Call>{index_buffer_bind(render), index_buffer_bind(render)}));
    EXPECT_EQ(render.index_quad_count, 4u);
}

TEST_F(SpriteBufferTest, GrowingReservesExactlyAndUploadsTheWhole)
{
    render.bind_quad_indices(5);
    EXPECT_EQ(render.quad_indices.capacity(), 30u);
    render.bind_quad_indices(7);
    // Exactly 7 * 6 entries. Growth left to the vector could reserve more than was asked for.
    EXPECT_EQ(render.quad_indices.capacity(), 42u);
    EXPECT_EQ(render.index_quad_count, 7u);
    EXPECT_EQ(render.quad_indices, indices_by_rule(7));

    auto uploads = uploads_to(GL_ELEMENT_ARRAY_BUFFER);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].buffer, render.index_buffer.name);
    EXPECT_EQ(uploads[1].usage, GL_STREAM_DRAW);
    // The second upload holds all seven quads, not just the two new ones, because glBufferData
    // replaces the buffer's whole contents.
    EXPECT_EQ(uploads[1].bytes, bytes_of(indices_by_rule(7)));
}

TEST_F(SpriteBufferTest, TenQuadsThenThreeBuildIndexDataOnce)
{
    render.bullet_sprites.texture = fake_texture(16, 16);
    add_quads(buffer, 10);
    add_quads(render.bullet_sprites, 3);

    buffer.draw(render);
    render.bullet_sprites.draw(render);

    auto uploads = uploads_to(GL_ELEMENT_ARRAY_BUFFER);
    // The draw of ten quads built enough indices for the three that follow, so the second buffer
    // only binds them.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].bytes, bytes_of(indices_by_rule(10)));
    EXPECT_EQ(render.index_quad_count, 10u);
    EXPECT_EQ(render.quad_indices.size(), 60u);
    EXPECT_EQ(fake.calls_named("glDrawElements").back()->args[1], 18);

    // One more quad than ever before grows it again.
    add_quads(render.bullet_sprites, 8);
    // Drawing did not clear the buffer: its first three quads are still there, and with eight more
    // it holds eleven, one past the ten already indexed.
    render.bullet_sprites.draw(render);
    uploads = uploads_to(GL_ELEMENT_ARRAY_BUFFER);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].bytes, bytes_of(indices_by_rule(11)));
}

TEST_F(SpriteBufferTest, EmptyDrawUploadsNothingDrawsNothingButBindsTheIndexBuffer)
{
    fake.clear_record();
    buffer.draw(render);

    auto array_uploads = uploads_to(GL_ARRAY_BUFFER);
    ASSERT_EQ(array_uploads.size(), 1u);
    EXPECT_TRUE(array_uploads[0].bytes.empty());
    // No index upload comes first here, so the first glBufferData is the vertex one, with a size
    // of zero bytes.
    EXPECT_EQ(fake.calls_named("glBufferData")[0]->args[1], 0);
    EXPECT_TRUE(uploads_to(GL_ELEMENT_ARRAY_BUFFER).empty());
    auto draws = fake.calls_named("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->args[1], 0);
    EXPECT_EQ(fake.calls.front(), index_buffer_bind(render));
}

TEST_F(SpriteBufferTest, DrawCallSequenceAndArguments)
{
    add_quads(buffer, 2);
    // Drops the calls that the fixture's construction made, so the record starts with the draw.
    fake.clear_record();
    buffer.draw(render);

    // The sizes are in bytes: two quads take 12 indices of 2 bytes, 24 in all, and 8 vertices of
    // 20 bytes, 160 in all. The vertex buffer must be bound before the arrays are pointed, since
    // the pointer calls take offsets into the buffer bound at that time.
    std::vector<FakeGl::Call> expected = {
        index_buffer_bind(render),
        {"glBufferData", {GL_ELEMENT_ARRAY_BUFFER, 2 * 6 * 2, GL_STREAM_DRAW}, {}},
        {"glBindBuffer", {GL_ARRAY_BUFFER, buffer.vertex_buffer.name}, {}},
        {"glBufferData", {GL_ARRAY_BUFFER, 2 * 4 * 20, GL_STREAM_DRAW}, {}},
    };
    append(expected, array_pointing(0));
    append(expected, {{"glBindTexture", {GL_TEXTURE_2D, buffer.texture.handle.name}, {}},
                      {"glDrawElements", {GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 0}, {}}});
    EXPECT_EQ(fake.calls, expected);

    ASSERT_EQ(fake.buffer_uploads.size(), 2u);
    EXPECT_EQ(fake.buffer_uploads[1].buffer, buffer.vertex_buffer.name);
    EXPECT_EQ(fake.buffer_uploads[1].bytes, bytes_of(buffer.vertices));
}

TEST_F(SpriteBufferTest, DrawLeavesTheBufferAsItWas)
{
    add_quads(buffer, 2);
    std::vector<unsigned char> before = bytes_of(buffer.vertices);
    buffer.draw(render);
    buffer.draw(render);
    EXPECT_EQ(buffer.sprite_count, 2);
    EXPECT_EQ(bytes_of(buffer.vertices), before);
    EXPECT_EQ(fake.buffer_uploads.back().bytes, before);
}

// Past 16384 quads one 16-bit index draw cannot reach the vertices: the
// buffer is drawn in chunks over the same index data.
TEST_F(SpriteBufferTest, MoreThanOneDrawOfQuadsIsDrawnInChunks)
{
    // 16384 quads have 65536 vertices, exactly what the indices 0 to 65535 can reach.
    constexpr int chunk = 16384;
    // One quad over a chunk, two chunks with a remainder, and an exact multiple, which must not
    // end in an empty draw. The passes share render, so index data built in the first serves the
    // others.
    for (int quads : {chunk + 1, 2 * chunk + 5, 3 * chunk}) {
        SCOPED_TRACE(quads);
        buffer.clear();
        add_quads(buffer, quads);
        fake.clear_record();
        buffer.draw(render);

        std::vector<FakeGl::Call> draws;
        for (int first = 0; first < quads; first += chunk) {
            // The arrays move forward instead of the indices: the second chunk starts at byte
            // 16384 * 80 = 1310720, and its draw again uses indices from 0. The first chunk needs
            // no new pointers, as they were set before the texture was bound.
            if (first != 0) append(draws, array_pointing(std::int64_t{first} * 4 * 20));
            // For 2 * 16384 + 5 quads the draws take 16384, 16384 and 5.
            std::int64_t count = std::min(quads - first, chunk);
            draws.push_back({"glDrawElements", {GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, 0}, {}});
        }
        long texture_bind = fake.find("glBindTexture");
        // A negative result means the call was not recorded; stopping here keeps it from being
        // used as an iterator offset below.
        ASSERT_GE(texture_bind, 0);
        std::vector<FakeGl::Call> after_texture_bind(fake.calls.begin() + texture_bind + 1, fake.calls.end());
        EXPECT_EQ(without_enables(after_texture_bind), without_enables(draws));
        // The first pass uploads indices and vertices; later passes upload vertices alone, because
        // the index data already covers a full chunk.
        EXPECT_EQ(fake.count("glBufferData"), quads == chunk + 1 ? 2u : 1u);
        EXPECT_EQ(render.index_quad_count, static_cast<std::uint32_t>(chunk));
        EXPECT_EQ(fake.buffer_contents[render.index_buffer.name], bytes_of(indices_by_rule(chunk)));
        // All vertices go up in one upload, 4 * 20 = 80 bytes a quad; only the drawing is split.
        EXPECT_EQ(fake.buffer_contents[buffer.vertex_buffer.name].size(), std::size_t(quads) * 80);
    }
}

TEST_F(SpriteBufferTest, ExactlyOneDrawOfQuadsStaysOneCall)
{
    add_quads(buffer, 16384);
    buffer.draw(render);
    auto draws = fake.calls_named("glDrawElements");
    ASSERT_EQ(draws.size(), 1u);
    // The count of 98304 may exceed 65535: 16 bits limit the value of each index, not how many are
    // drawn.
    EXPECT_EQ(draws[0]->args, (Args{GL_TRIANGLES, 6 * 16384, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(fake.count("glVertexPointer"), 1u);
    // The last quad reaches the last 16-bit index.
    EXPECT_EQ(render.quad_indices.back(), 65534);
    // Quad 16383 starts at vertex 65532, so its entries are 65532, 65533, 65535, 65535, 65533 and
    // 65534. The highest one is therefore fourth from the end.
    EXPECT_EQ(render.quad_indices[render.quad_indices.size() - 4], 65535);
}

TEST_F(SpriteBufferTest, IndicesWrapModulo65536PastOneDraw)
{
    // Called directly, this builds as many quads as asked for; the limit of one chunk is applied
    // when a buffer is drawn.
    render.bind_quad_indices(16390);
    EXPECT_EQ(render.quad_indices, indices_by_rule(16390));
    auto quad_16384 = render.quad_indices.begin() + 6 * 16384;
    EXPECT_EQ(std::vector<std::uint16_t>(quad_16384, quad_16384 + 6),
              (std::vector<std::uint16_t>{0, 1, 3, 3, 1, 2}));
}

TEST_F(SpriteBufferTest, NoAllocationPerQuadOnceStorageHasGrown)
{
    // Grows the storage before counting begins; clear() then empties it without giving it back.
    add_quads(buffer, 5000);
    buffer.clear();
    UvRect uv = texel_uv(buffer.texture, 0, 0, 8, 8);

    // No assertion stands between the two readings, since a test macro could allocate and spoil
    // the count.
    std::size_t before = allocation_count();
    add_quads(buffer, 5000);
    buffer.clear();
    for (int i = 0; i < 5000; ++i) buffer.add_rect(0, 0, 8, 8, uv, white);
    std::size_t after = allocation_count();

    EXPECT_EQ(after, before);
    EXPECT_EQ(buffer.sprite_count, 5000);
}

TEST(SpriteRenderStateLifetime, CreatesTheIndexBufferThenTheFourBuffersInOrder)
{
    FakeGl fake;
    RenderState render;

    auto generated = fake.calls_named("glGenBuffers");
    ASSERT_EQ(generated.size(), 5u);
    std::vector<GLuint> names;
    for (const SpriteBuffer* b : {&render.background_sprites, &render.ship_sprites, &render.bullet_sprites,
                                  &render.font_sprites})
        names.push_back(b->vertex_buffer.name);
    // The index buffer goes to the front because its name is generated before those of the four
    // sprite buffers.
    names.insert(names.begin(), render.index_buffer.name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(generated[i]->args, (Args{1, names[i]})) << i;
        EXPECT_NE(names[i], 0u);
    }
    EXPECT_EQ(fake.live_buffers.size(), 5u);
    EXPECT_TRUE(render.quad_indices.empty());
    EXPECT_EQ(render.index_quad_count, 0u);
    EXPECT_EQ(render.font_sprites.sprite_count, 0);
    EXPECT_TRUE(render.font_sprites.vertices.empty());
    EXPECT_EQ(render.font_sprites.texture.handle.name, 0u);
    EXPECT_EQ(fake.count("glGenTextures"), 0u);
}

TEST(SpriteRenderStateLifetime, ReleasesInReverseEachTextureBeforeItsBuffer)
{
    FakeGl fake;
    std::vector<FakeGl::Call> expected;
    {
        RenderState render;
        SpriteBuffer* buffers[] = {&render.background_sprites, &render.ship_sprites, &render.bullet_sprites,
                                   &render.font_sprites};
        for (SpriteBuffer* b : buffers) {
            b->texture = fake_texture(32, 32);
            b->add_sprite(sprite_at(5, 5), unturned);
            b->draw(render);
        }
        // The names are collected while the objects are alive; after the scope ends there is
        // nothing left to read them from.
        for (auto it = std::rbegin(buffers); it != std::rend(buffers); ++it)
            append(expected, {{"glDeleteTextures", {1, (*it)->texture.handle.name}, {}},
                              {"glDeleteBuffers", {1, (*it)->vertex_buffer.name}, {}}});
        expected.push_back({"glDeleteBuffers", {1, render.index_buffer.name}, {}});
        // Leaves only what the destructor of render does at the closing brace in the record.
        fake.clear_record();
    }
    EXPECT_EQ(fake.calls, expected);
    EXPECT_TRUE(fake.live_buffers.empty());
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_EQ(fake.bad_deletes, 0);
}

TEST(SpriteRenderStateLifetime, BufferHandleMovesDeleteEveryNameOnce)
{
    FakeGl fake;
    {
        SpriteBuffer lone;
        BufferHandle moved(std::move(lone.vertex_buffer));
        BufferHandle other;
        // Gives the target a name of its own, so that the assignment below has something to
        // release.
        gl.glGenBuffers(1, &other.name);
        GLuint former = other.name;
        GLuint kept = moved.name;
        // Assignment deletes the target's former name, takes over the new one and leaves zero in
        // the source.
        other = std::move(moved);
        EXPECT_EQ(fake.live_buffers, std::set<GLuint>{kept}) << "the former " << former << " is deleted at once";
        EXPECT_EQ(lone.vertex_buffer.name, 0u);
        EXPECT_EQ(moved.name, 0u);
        EXPECT_EQ(other.name, kept);
    }
    EXPECT_TRUE(fake.live_buffers.empty());
    // Two names were made and two deletes follow: the former one at the assignment, the kept one
    // at the end of the scope. The two emptied handles make no call.
    EXPECT_EQ(fake.count("glDeleteBuffers"), 2u);
    EXPECT_EQ(fake.bad_deletes, 0);
}

// A fixture may declare its GL objects before its fake: one is then made
// before the fake exists, another released after it has gone, both through
// the idle table and outside the record.
struct ObjectsAroundTheFake : testing::Test {
    // Members are built in declaration order and destroyed in reverse, so moving either buffer
    // below the fake would defeat the test.
    SpriteBuffer made_before;
    std::optional<SpriteBuffer> released_after;
    FakeGl fake;
};

TEST_F(ObjectsAroundTheFake, AreMadeAndReleasedHarmlessly)
{
    EXPECT_EQ(made_before.vertex_buffer.name, 0u) << "no fake was there to name it";
    // Filled while the fake is active, so it receives real names, yet being declared earlier it is
    // destroyed after the fake.
    released_after.emplace();
    released_after->texture = fake_texture(4, 4);
    EXPECT_EQ(fake.live_buffers, std::set<GLuint>{released_after->vertex_buffer.name});
    EXPECT_EQ(fake.live_textures, std::set<GLuint>{released_after->texture.handle.name});
}

} // namespace
