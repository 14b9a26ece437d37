return {
  {name = "Vanguard", startunit = 'vgcom'},
  {name = "Remnant", startunit = 'rmcom'},
}
