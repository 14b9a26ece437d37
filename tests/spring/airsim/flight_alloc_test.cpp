// AirSimSystem::Update allocates nothing: 1,000 frames of 10 units flying moves, patrols and
// orbits under a global operator new that counts while asked to.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "spring/airsim.h"
#include "spring/airsim_debug.h"

namespace {

// The replaced global operator new and the test share a flag and a counter: new counts only while
// the flag is up. The test builds its units and paths first, raises the flag around the frame loop
// alone, then counts one deliberate allocation to prove that the replacement is really in use.
bool gCountAllocations = false;
long gAllocations = 0;

} // namespace

void* operator new(std::size_t Size)
{
    if (gCountAllocations)
        ++gAllocations;
    // malloc(0) may return null, which would be taken for exhausted memory here, so a size of zero
    // asks for one byte.
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}

void operator delete(void* Block) noexcept
{
    std::free(Block);
}

void operator delete(void* Block, std::size_t) noexcept
{
    std::free(Block);
}

namespace {

TEST(flight, UpdateAllocatesNothing)
{
    AirSimSystem Sim;
    for (int i = 0; i < 10; ++i) {
        AirUnit& Unit = Sim.SpawnAircraft();
        Unit.Aircraft.Position = {i * 40.0, 8, -i * 25.0};
        if (i % 3 == 0)
            SubmitAirMoveCommand(Unit, AirDebugRenderer::MakeFigureEightPath({0, 0, 0}, 200, 30, 24), false);
        else if (i % 3 == 1)
            Unit.Flight.Navigator.SetPath(AirDebugRenderer::MakePatrolPath({0, 0, 0}, 150, 20), true),
                Unit.Aircraft.MovementMode = AirMovementMode::Patrol;
        else
            SubmitAirPatrolCommand(Unit, Unit.Aircraft.Position, false, 1.0f);
    }
    gAllocations = 0;
    gCountAllocations = true;
    for (int Frame = 0; Frame < 1000; ++Frame)
        Sim.Update(Frame % 7 == 0 ? 0.25f : 0.016f);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    // The count works: one allocation is seen.
    gCountAllocations = true;
    // The compiler may omit a matching new and delete; the volatile pointer keeps this pair in
    // place to be counted.
    int* volatile Probe = new int(3);
    delete Probe;
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 1);
}

} // namespace
