return { corraid = {
  maxvelocity=2.53,
  turnRate=512,
} }
