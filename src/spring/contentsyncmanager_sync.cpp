// The battle content sync worker: the engine, the game and the map a battle needs.
#include "spring/contentsyncmanager.h"

namespace springlobby {

void DownloadManager::RunBattleSync(BattleInfo Battle, Settings S)
{
    (void)S;
    PushEvent({State::Failed, "sync failed: battle content sync is not available yet for battle " +
                                  std::to_string(Battle.BattleID), false});
    FinishJob(State::Failed);
}

} // namespace springlobby
