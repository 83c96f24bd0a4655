#pragma once

// The studio the panel is photographed in: one large softbox above and a
// little to the left of the camera, a weak fill from the lower right and a dark
// room. Every part (panel, knobs, switches, lamps) is lit by this one rig, so
// highlights and shadows agree across the whole picture.
//
// Screen coordinates throughout: x to the right, y down, z towards the camera.

namespace artgen
{

/** A small 3-vector. */
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3 operator+ (const Vec3& o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (const Vec3& o) const { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float k) const { return { x * k, y * k, z * k }; }

    /** Dot product. */
    float dot (const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }

    /** This vector scaled to unit length (or straight at the camera when it has none). */
    Vec3 normalised() const;
};

/** A linear-light colour. */
struct Linear
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    Linear operator+ (const Linear& o) const { return { r + o.r, g + o.g, b + o.b }; }
    Linear operator* (float k) const { return { r * k, g * k, b * k }; }
};

/** A linear colour from 8-bit display values. */
Linear linearFromDisplay (int r, int g, int b);

namespace studio
{
    /** Unit direction towards the softbox. */
    Vec3 key();

    /** How far a shadow falls sideways per unit of height above the panel. */
    float shadowRunX();

    /** How far a shadow falls downwards per unit of height above the panel. */
    float shadowRunY();

    /** Diffuse light arriving at a surface with this normal. */
    float diffuse (const Vec3& normal);

    /** Brightness of the room seen along a reflected ray; `rough` widens and dims the lights. */
    float environment (const Vec3& ray, float rough);

    /** The mirror direction of the camera ray about a normal. */
    Vec3 reflect (const Vec3& normal);
}

/** A surface finish: how much it scatters diffusely and how it mirrors the room. */
struct Material
{
    Linear diffuse;     ///< diffuse albedo
    Linear specular;    ///< mirror reflectance (tint of metals)
    float rough = 0.2f; ///< blur of reflections

    /** The colour this finish shows with this normal. */
    Linear shade (const Vec3& normal) const;
};

/** Smooth Hermite step between two edges. */
float smooth (float edge0, float edge1, float x);

} // namespace artgen
