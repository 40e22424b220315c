// The three-dimensional boat model that the solvers measure and the 3-D view
// draws: a polyhedral hull of 15 faces built from the current hull's main
// dimensions, the geometry of every drive leg (propeller centre, thrust line,
// anti-ventilation plate, hinge, motor position), the propeller disc of every
// drive with its immersed part behind the transom, and the water-plane
// rectangle drawn around the boat.
//
// Hull frame, metres: x forward from the keel point of the transom (the bow at
// 1.5 chine lengths), y to starboard, z up from the keel line.  Angles in
// degrees.  The model globals (HullModel, DriveEntry, DriveDisc,
// ImmersedDiscPolygon, WaterPlane, CgPoint, ...) are in solvers/state.h.
//
// Numbering: drive numbers, hull sections, section points, faces, drive points
// and rim points are counted from 1 as everywhere in the program; the C++
// containers are 0-based, so drive d is DriveEntry[d - 1], and the accessors
// below take the 1-based numbers.
#pragma once

#include <array>
#include <cstdint>

#include "records/records.h"
#include "solvers/geometry.h"

namespace solvers {

struct SolverContext;

// A point of the boat model with its four positions: in the hull frame, at the
// running trim (PlaceHull), in the body frame of the boat view, and in 3-D view
// coordinates.  The model builders write Frame (and copy it to Placed where
// they say so); Body and View belong to the 3-D view.
struct ModelPoint {
    Coord3 Frame;
    Coord3 Placed;
    Coord3 Body;
    Coord3 View;
};

// One face of the hull body.
struct HullFace {
    std::int8_t VertexCount = 0;            // 3 to 5
    std::array<int, 5> SectionIndex{};      // vertex v is Vertex(SectionIndex[v], PointIndex[v])
    std::array<int, 5> PointIndex{};
    std::array<float, 4> Plane{};           // A, B, C, D of the placed face (PlaceHull)
    // Filled only by WaterlineOnFaces.
    std::array<ModelPoint, 2> WaterlinePoint{};
    std::array<int, 2> NeighbourFace{};
    bool Cut = false;
};

// One hull body: 3 sections (1 transom, 2 midship at 1.2 chine lengths, 3 bow
// at 1.5 chine lengths) of 5 points (1 keel, 2 chine starboard, 3 sheer
// starboard, 4 sheer port, 5 chine port), and 15 faces.
struct HullBody {
    std::array<std::array<ModelPoint, 5>, 3> Vertices{};
    std::array<HullFace, 15> Faces{};

    ModelPoint& Vertex(int section, int point) { return Vertices[section - 1][point - 1]; }
    const ModelPoint& Vertex(int section, int point) const
    {
        return Vertices[section - 1][point - 1];
    }
    HullFace& Face(int f) { return Faces[f - 1]; }
    const HullFace& Face(int f) const { return Faces[f - 1]; }
    // Vertex v (1-based) of face f.
    const ModelPoint& FaceVertex(int f, int v) const
    {
        const HullFace& face = Faces[f - 1];
        return Vertex(face.SectionIndex[v - 1], face.PointIndex[v - 1]);
    }
};

inline constexpr int kHullFaceCount = 15;

// Point numbers of a drive's 19 points.
enum DrivePoint : int {
    kPropCentre = 1,       // centre of the propeller disc
    kThrustEnd = 2,        // forward end of the drawn thrust line
    kArrowRing = 3,        // 3..10: ring around the thrust line's forward end
    kHinge = 11,           // the leg's hinge on the transom (the only input)
    kThrustHullPoint = 12, // where the thrust line meets the hull
    kPlateCorner = 13,     // 13..16: corners of the anti-ventilation plate
    kPlateFront = 17,      // middle of the plate's forward edge
    kLegTop = 18,          // above the plate's forward edge at hinge height
    kMotorPoint = 19,      // position (centre of gravity) of the motor
};
inline constexpr int kDrivePointCount = 19;

struct DriveEntryRecord {
    std::array<ModelPoint, kDrivePointCount> Points{};

    ModelPoint& Point(int k) { return Points[k - 1]; }
    const ModelPoint& Point(int k) const { return Points[k - 1]; }
    ModelPoint& Hinge() { return Points[kHinge - 1]; }
    const ModelPoint& Hinge() const { return Points[kHinge - 1]; }
    ModelPoint& PropCentre() { return Points[kPropCentre - 1]; }
    const ModelPoint& PropCentre() const { return Points[kPropCentre - 1]; }
    ModelPoint& ThrustEnd() { return Points[kThrustEnd - 1]; }
    const ModelPoint& ThrustEnd() const { return Points[kThrustEnd - 1]; }
    ModelPoint& ThrustHullPoint() { return Points[kThrustHullPoint - 1]; }
    const ModelPoint& ThrustHullPoint() const { return Points[kThrustHullPoint - 1]; }
    ModelPoint& MotorPoint() { return Points[kMotorPoint - 1]; }
    const ModelPoint& MotorPoint() const { return Points[kMotorPoint - 1]; }
};

inline constexpr int kRimPointCount = 72;
inline constexpr int kImmersedPolygonSize = 75;

// The propeller disc of one drive: rim point k (1..72) at 5 k degrees; 72 is
// the top of the disc, 18 the port side, 36 the bottom, 54 starboard.
struct DriveDiscRecord {
    std::array<ModelPoint, kRimPointCount> Rims{};
    float DiscArea = 0;            // m2
    float ImmersedArea = 0;        // m2
    int ImmersedPointCount = 1;    // valid points of the drive's ImmersedDiscPolygon
    float Depth = 0;               // lowest immersed point below the water at the disc, m

    ModelPoint& Rim(int k) { return Rims[k - 1]; }
    const ModelPoint& Rim(int k) const { return Rims[k - 1]; }
};

// The outline of the immersed part of one drive's disc (ImmersedPointCount
// points valid).
using DiscPolygon = std::array<ModelPoint, kImmersedPolygonSize>;

// The water-plane rectangle (corners 1..4; PlaceHull sets the height of all
// five) and its plane.
struct WaterPlaneRecord {
    std::array<ModelPoint, 5> Corner{};
    std::array<float, 4> Plane{};
};

// Rebuilds HullModel (one body per CurrentHull.HullCount, the first one built
// and used), FaceCount and CgPoint from CurrentHull, CurrentHullSpecs and SolverState,
// then calls BuildPanels.  A Beam of 0 in CurrentHull is set to
// BottomBeam / 0.85 there.
void BuildHullModel();

// For every drive: the points of DriveEntry from its hinge, the disc rim, all
// turned about the hinge by SolverState.ShaftAngle, the disc clipped by the
// water (the whole disc while CalcOptions.QuietBatch is set), then
// SolverState.ThrustLineOffset and PropDepth.  Does nothing while DriveCount
// is below 1; needs BuildHullModel first.  A PlateL of 0 is set to 1e-4 in
// legDims.  Reads HullBuffer (Lcg, DeadriseTransom), MotorBuffer
// (Transmission), the project's propellers (disc radius: half the largest
// diameter, 0 without propellers) and LegSize.
void BuildDriveGeometry(records::LegDimensions& legDims);

// Disc area, immersed polygon, immersed area and depth of drive d (1-based)
// behind the transom, where the water surface is the extension of the aft
// bottom (faces 1 and 3), and the drive's ThrustHullPoint.
void ClipDiscByWater(int d);

// The water-plane rectangle around the boat and its plane.
void WaterPlanePolygon();

// Area of the aft planing bottom of both sides (faces 3 and 13, doubled), m2.
double FaceTrianglesArea();

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

void BuildHullModel(SolverContext& ctx);
void BuildDriveGeometry(SolverContext& ctx, records::LegDimensions& legDims);
void ClipDiscByWater(SolverContext& ctx, int d);
void WaterPlanePolygon(SolverContext& ctx);
double FaceTrianglesArea(SolverContext& ctx);

}  // namespace solvers
