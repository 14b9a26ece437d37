return {
  armcom = {
    name = "Commander",
    description = "Leads -- and builds",
    faction = "ARM",
    objectName = "armcom",
    buildCostMetal = 2500,
    maxDamage = 3000.5,
    turnrate = 1.5e3,
    brakerate = .5,
    weapondefs = {
      laser = {
        name = "Laser",
        range = 400,
        reloadtime = 0.25,
        weapontype = "BeamLaser",
        damage = {
          commanders = 50,
          default = 120,
        },
      },
      gun = {
        damage = {
          commanders = 7,
        },
      },
    },
    weapons = {
      { def = "LASER" },
      { def = "missing" },
      { def = "gun" },
    },
  },
}
