-- TechA unit definition
--[[ generated for the tests:
  weapons = { laser = { } }
]]
return {
  armcom = {
    NAME = 'Commander',
    DESCRIPTION = 'Leads -- and builds',
    FACTION = 'ARM',
    OBJECTNAME = 'armcom',
    BUILDCOSTMETAL = 2500,
    MAXDAMAGE = 3000.5,
    TURNRATE = 1.5e3,
    BRAKERATE = .5,
    -- the numbers above are the game's own units
    WEAPONDEFS = {
      laser = {
        NAME = 'Laser',
        RANGE = 400,
        RELOADTIME = 0.25,
        WEAPONTYPE = 'BeamLaser',
        DAMAGE = {
          commanders = 50,
          default = 120,
        },
      },
      gun = {
        DAMAGE = {
          commanders = 7,
        },
      },
    },
    WEAPONS = {
      { DEF = 'LASER' },
      { DEF = 'missing' },
      { DEF = 'gun' },
    },
  },
}
