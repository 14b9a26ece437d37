local modinfo = {
  name = "Outpost Wars",
  shortname = "OW",
  version = "2.1",
}
return modinfo
