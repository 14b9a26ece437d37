return { u = {
  -- acceleration = 0.5
  acceleration = 0.25,
  maxvelocity = -1.5,
} }
