#include "Lighting.h"

#include <algorithm>
#include <cmath>

namespace artgen
{

Vec3 Vec3::normalised() const
{
    const float len = std::sqrt (dot (*this));
    return len > 1.0e-9f ? *this * (1.0f / len) : Vec3 { 0.0f, 0.0f, 1.0f };
}

Linear linearFromDisplay (int r, int g, int b)
{
    const auto lin = [] (int v) { return std::pow (static_cast<float> (v) / 255.0f, 2.2f); };
    return { lin (r), lin (g), lin (b) };
}

float smooth (float edge0, float edge1, float x)
{
    const float t = std::clamp ((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

namespace studio
{
Vec3 key()
{
    return Vec3 { -0.25f, -0.45f, 0.86f }.normalised();
}

float shadowRunX() { return -key().x / key().z; }
float shadowRunY() { return -key().y / key().z; }

float diffuse (const Vec3& normal)
{
    const Vec3 fill = Vec3 { 0.55f, 0.45f, 0.70f }.normalised();
    return 0.10f + 0.85f * std::max (0.0f, normal.dot (key())) + 0.12f * std::max (0.0f, normal.dot (fill));
}

namespace
{
// A round light of angular radius `size` (as a cosine distance), soft-edged.
float lamp (const Vec3& ray, const Vec3& dir, float size, float soft)
{
    const float d = 1.0f - ray.dot (dir);
    return 1.0f - smooth (size, size + soft, d);
}
} // namespace

float environment (const Vec3& ray, float rough)
{
    const float soft = 0.05f + rough * 0.5f;
    const float dim = 1.0f / (1.0f + rough * 2.5f);

    // The softbox: a broad panel of light with a brighter core.
    const float box = lamp (ray, key(), 0.09f, soft) * 2.4f + lamp (ray, key(), 0.02f, soft * 0.6f) * 1.2f;
    // A weaker strip light to the upper right that puts a second, smaller glint on round parts.
    const Vec3 strip = Vec3 { 0.62f, -0.55f, 0.56f }.normalised();
    const float second = lamp (ray, strip, 0.025f, soft) * 0.55f;
    // A long strip light overhead, running left to right: it draws the bright
    // lines along round parts (levers, rolled rims) that make them read as metal.
    const float elevation = std::atan2 (-ray.y, ray.z);
    const float overhead = smooth (0.70f - soft, 0.80f, elevation) * (1.0f - smooth (1.40f, 1.50f + soft, elevation))
                         * (1.0f - smooth (0.45f, 0.75f, std::abs (ray.x))) * 0.9f;
    // The fill from below right.
    const Vec3 fill = Vec3 { 0.45f, 0.60f, 0.66f }.normalised();
    const float low = lamp (ray, fill, 0.12f, soft + 0.1f) * 0.12f;
    // The room: a little lighter towards the ceiling than the floor, dark behind the camera.
    const float room = 0.018f + 0.035f * std::clamp (0.5f - 0.5f * ray.y, 0.0f, 1.0f);

    return (box + second + overhead) * dim + low + room;
}

Vec3 reflect (const Vec3& normal)
{
    // The camera looks along -z; the mirrored ray leaves the surface.
    const Vec3 view { 0.0f, 0.0f, 1.0f };
    return (normal * (2.0f * normal.dot (view)) - view).normalised();
}
} // namespace studio

Linear Material::shade (const Vec3& normal) const
{
    const float env = studio::environment (studio::reflect (normal), rough);
    // Fresnel: grazing surfaces mirror more, even dark ones.
    const float facing = std::clamp (normal.z, 0.0f, 1.0f);
    const float fresnel = 1.0f + 1.5f * std::pow (1.0f - facing, 5.0f);
    return diffuse * studio::diffuse (normal) + specular * (env * fresnel);
}

} // namespace artgen
