local unitDef = {
  [armcom] = {
    side = "Core",
  },
}
return unitDef
