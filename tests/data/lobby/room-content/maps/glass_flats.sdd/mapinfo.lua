-- The terrain (maps/glass_flats.smf and its tile file) is written by the test that uses it.
local mapinfo = {
  name = "Glass Flats",
  hasWaterPlane = false,
}
return mapinfo
