/*
 * Checks mesh data on the CPU: the built-in shapes, the merging of several meshes into one and the
 * reading of mesh files. The geometry tests rest on winding: the cross product of two triangle
 * edges gives the side the triangle faces, which must agree with the stored normals and point away
 * from the centre of a closed shape. The parsing tests feed text to the mesh library and check
 * both the result and the reason given for a refusal.
 */
#include <gtest/gtest.h>

#include "platform/render/Mesh.h"

using namespace engine;

namespace {

// Every triangle of a closed convex shape faces away from its centre, indices are in range and
// normals are unit length and agree with the face they belong to.
void ExpectWellFormed(const Mesh& m, bool closed) {
    // A failed ASSERT leaves this helper but not the test that called it, so the remaining shapes
    // are still checked.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3);
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        // Has to come before the lookups below, which would read past the end of positions on a
        // bad index.
        ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.positions.size());
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        const Vec3 face = glm::cross(b - a, c - a);
        if (glm::length(face) < 1e-7f) continue; // pole slivers
        // Only the sign of the dot product matters, so the sum of the three normals needs no
        // scaling.
        const Vec3 vertexNormal = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        EXPECT_GT(glm::dot(face, vertexNormal), 0.0f) << m.name << " triangle " << i / 3;
        // An open sheet cannot pass this: the triangles of the flat Plane lie level with its
        // centre, which makes the product 0.
        if (closed) {
            EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - m.boundsCenter), 0.0f) << m.name << " triangle " << i / 3;
        }
    }
    for (const Vec3& p : m.positions) EXPECT_LE(glm::length(p - m.boundsCenter), m.boundsRadius + 1e-4f);
}

TEST(RenderMesh, PrimitivesAreWellFormedAndSized) {
    struct Case {
        const char* name;
        Vec3 extent; // full size along x, y, z
        bool closed;
    } cases[] = {{"Cube", {1, 1, 1}, true},     {"Sphere", {1, 1, 1}, true}, {"Capsule", {1, 2, 1}, true},
                 {"Cylinder", {1, 2, 1}, true}, {"Cone", {1, 1, 1}, true},   {"Plane", {10, 0, 10}, false}};
    for (const Case& c : cases) {
        std::string why;
        auto m = MeshLibrary::Get(c.name, &why);
        ASSERT_TRUE(m) << why;
        EXPECT_EQ(m, MeshLibrary::Get(c.name)); // shared
        // The limits start crossed over, so the first vertex replaces both.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vec3& p : m->positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] - lo[k], c.extent[k], 1e-3) << c.name << " axis " << k;
        ExpectWellFormed(*m, c.closed);
    }
}

TEST(RenderMesh, MergeKeepsFacesOutwardEvenWhenMirrored) {
    const Mesh box = Primitives::Box();
    // The scale applies before the move, so the second box stays centred at x -3. Its factors
    // multiply to -1 * 2 * 1 = -2; a negative product mirrors the shape and reverses its winding,
    // which the merge has to turn back.
    const MeshPart parts[] = {{&box, glm::translate(Mat4(1.0f), Vec3(3, 0, 0))},
                              {&box, glm::scale(glm::translate(Mat4(1.0f), Vec3(-3, 0, 0)), Vec3(-1, 2, 1))}};
    const Mesh merged = MergeMeshes(parts);
    EXPECT_EQ(merged.positions.size(), 2 * box.positions.size());
    EXPECT_EQ(merged.indices.size(), 2 * box.indices.size());
    // The boxes reach from -3.5 to 3.5 along x, so the middle is 0.
    EXPECT_NEAR(merged.boundsCenter.x, 0.0f, 1e-4);
    // One submesh per part, so material slot i paints part i.
    ASSERT_EQ(merged.SubMeshCount(), 2u);
    EXPECT_EQ(merged.GetSubMesh(1).firstIndex, box.indices.size());
    EXPECT_EQ(merged.GetSubMesh(1).indexCount, box.indices.size());
    // Each half is its own closed box: check faces against that box's centre.
    for (std::size_t i = 0; i < merged.indices.size(); i += 3) {
        const Vec3 a = merged.positions[merged.indices[i]], b = merged.positions[merged.indices[i + 1]],
                   c = merged.positions[merged.indices[i + 2]];
        // Neither box touches x 0, so the sign of one corner tells which box the triangle belongs
        // to.
        const Vec3 centre((a.x > 0 ? 3.0f : -3.0f), 0, 0);
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << i / 3;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), merged.normals[merged.indices[i]]), 0.0f) << "triangle " << i / 3;
    }
}

TEST(RenderMesh, AssetParsing) {
    std::string why;
    // The order 0, 2, 1 gives the edges (0,0,1) and (1,0,0), whose cross product is (0,1,0): the
    // triangle faces up.
    auto tri = MeshLibrary::Parse(R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1]})", "meshes/tri.json", &why);
    ASSERT_TRUE(tri) << why;
    EXPECT_NEAR(tri->normals[0].y, 1.0f, 1e-5); // made from the winding
    EXPECT_EQ(tri->uvs.size(), 3u);
    EXPECT_EQ(tri->SubMeshCount(), 1u); // none given: one over every index
    EXPECT_EQ(tri->GetSubMesh(0).indexCount, 3u);
    // The same triangle wound both ways. Each submesh is a first index and an index count, so the
    // second starts at 3.
    auto two = MeshLibrary::Parse(R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1, 0, 1, 2],
        "submeshes": [[0, 3], [3, 3]]})", "meshes/two.json", &why);
    ASSERT_TRUE(two) << why;
    EXPECT_EQ(two->GetSubMesh(1).firstIndex, 3u);

    // Each reason is a part of the expected message. The huge first index is 2^64 - 1: adding the
    // count of 3 in 64 bits wraps round to 2, which would look in range if the reader compared the
    // plain sum with the 3 indices.
    struct Bad {
        const char* text;
        const char* reason;
    } bad[] = {
        {"[1, 2]", "expected an object"},
        {R"({"indices": []})", "positions: missing"},
        {R"({"positions": [[0,0]], "indices": []})", "positions[0]: expected 3 numbers"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0]})", "not a whole number of triangles"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 1]})", "indices[2]: expected a position index below 1"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, -1]})", "indices[2]"},
        {R"({"positions": [[0,0,0],[0,1,0]], "normals": [[0,1,0]], "indices": []})", "normals: 1 entries for 2"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0)", "meshes/bad.json"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0], "submeshes": [[0, 6]]})", "submeshes[0]: runs past the 3 indices"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0], "submeshes": [[3, 1]]})", "submeshes[0]: expected whole triangles"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0], "submeshes": [[0, 3], [-3, 3]]})", "submeshes[1]: expected [firstIndex"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0], "submeshes": [[18446744073709551615, 3]]})", "runs past"},
        {R"({"positions": [[0,0,0]], "indices": [0, 0, 0], "submeshes": {"a": 1}})", "submeshes: expected an array"},
    };
    for (const Bad& b : bad) {
        // Cleared so that a reason left by the previous case cannot pass for this one.
        why.clear();
        EXPECT_FALSE(MeshLibrary::Parse(b.text, "meshes/bad.json", &why)) << b.text;
        EXPECT_NE(why.find(b.reason), std::string::npos) << why;
        // The message must start with the file's path, so that the log tells which asset is wrong.
        EXPECT_EQ(why.rfind("meshes/bad.json: ", 0), 0u) << why;
    }
}

TEST(RenderMesh, AssetTextOverTheLimitIsRefusedBeforeParsing) {
    // Valid JSON padded with spaces: only the size can be wrong with it.
    const std::string tri = R"({"positions": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1]})";
    std::string why;
    // The padding brings the text to exactly the limit, which is still accepted; one more space
    // below is refused.
    EXPECT_TRUE(MeshLibrary::Parse(tri + std::string(kMaxMeshFileBytes - tri.size(), ' '), "meshes/big.json", &why)) << why;
    EXPECT_FALSE(MeshLibrary::Parse(tri + std::string(kMaxMeshFileBytes - tri.size() + 1, ' '), "meshes/big.json", &why));
    EXPECT_EQ(why, "meshes/big.json: larger than " + std::to_string(kMaxMeshFileBytes) + " bytes");
}

} // namespace
