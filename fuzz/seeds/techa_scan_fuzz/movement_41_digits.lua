return { u = { maxvelocity = 99999999999999999999999999999999999999999, acceleration = 0.1 } }
